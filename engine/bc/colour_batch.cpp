#include "colour_batch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <utility>

#include "color565.h"
#include "kernels.h"
#include "single_colour.h"

namespace texmint::engine::bc {
namespace {

// Eight-lane vectors (GCC/Clang vector extensions): one register in the AVX2 build, two SSE2
// registers in the plain one. Every step is lane by lane and exact or correctly rounded, and the
// library is built without fused multiply-adds, so both builds give the same bits.
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));
#define TEXMINT_BC_LANES inline __attribute__((always_inline))

constexpr float kInf = std::numeric_limits<float>::infinity();

// Passes of single-level endpoint moves after the least-squares fits. A third pass gains about
// 0.01 dB on natural textures for a sixth more time.
constexpr int kClimbPasses = 2;

// The starts of a fit: endpoints at the ends of the texels' span along the principal axis, pulled
// in by a share of the span, or (the last) the least-squares endpoints refitted from the
// extremes, pulled in a little. Least squares from each settles in different places often enough
// that the four gain about 0.05 dB over the first alone on natural textures.
struct Start {
    float inset;
    bool from_extremes_refit;
};
constexpr Start kStartList[] = {
    {1.0f / 16.0f, false}, {0.0f, false}, {1.0f / 8.0f, false}, {1.0f / 32.0f, true}};
constexpr int kStarts = 4;

// Three colours rarely beat four where four already fits closely (a block error of 1500 is about
// 31 per texel); below that BC1's three-colour fit is skipped.
constexpr float kThreeColourWorthTrying = 1500.0f;

TEXMINT_BC_LANES F8 splat(float x) {
    return F8{} + x;
}
TEXMINT_BC_LANES I8 splat_int(int x) {
    return I8{} + x;
}
TEXMINT_BC_LANES F8 to_float(I8 v) {
    return __builtin_convertvector(v, F8);
}
// Towards zero; every value converted here is non-negative, so this is the floor.
TEXMINT_BC_LANES I8 to_int(F8 v) {
    return __builtin_convertvector(v, I8);
}
TEXMINT_BC_LANES F8 min(F8 a, F8 b) {
    return a < b ? a : b;
}
TEXMINT_BC_LANES F8 max(F8 a, F8 b) {
    return a > b ? a : b;
}
TEXMINT_BC_LANES F8 abs(F8 a) {
    return max(a, -a);
}
TEXMINT_BC_LANES bool any(I8 mask) {
    for (int l = 0; l < kLanes; ++l) {
        if (mask[l]) return true;
    }
    return false;
}

// The fitted texels of the batch: colour channels and weights (1 counts, 0 does not).
struct Lanes {
    F8 x[3][16];
    F8 w[16];
    F8 norm4[16];  // 4 |x|^2
};

// A fit in progress: endpoint levels per channel (5, 6, 5 bits) and the block error they give.
struct Fit {
    I8 a[3], b[3];
    F8 error;
};

TEXMINT_BC_LANES I8 widen(I8 q, int channel) {
    return channel == 1 ? (q << 2) | (q >> 4) : (q << 3) | (q >> 2);
}

// The level whose widened value lies nearest to v (the lower one on a tie).
TEXMINT_BC_LANES I8 snap(F8 v, int channel) {
    const int top = channel == 1 ? 63 : 31;
    v = min(max(v, splat(0.0f)), splat(255.0f));
    const I8 guess = to_int(v * (float(top) / 255.0f) + 0.5f);  // within one level of it
    I8 best = guess > 0 ? guess - 1 : guess;
    F8 best_distance = abs(to_float(widen(best, channel)) - v);
    for (int step = 0; step < 2; ++step) {
        I8 q = best + 1;
        q = q < top ? q : splat_int(top);
        const F8 d = abs(to_float(widen(q, channel)) - v);
        const I8 closer = d < best_distance;
        best = closer ? q : best;
        best_distance = closer ? d : best_distance;
    }
    return best;
}

// One channel of the palette for endpoint levels a and b: four colours, or three (the midpoint and
// an entry 3 that no texel may take) in the lanes of `three`.
TEXMINT_BC_LANES void palette(I8 a, I8 b, int channel, I8 three, F8 p[4]) {
    const F8 ea = to_float(widen(a, channel)), eb = to_float(widen(b, channel));
    // Whole numbers below 2^10: the divisions are correctly rounded, so these are the exact
    // integer quotients a decoder computes.
    const F8 near_a = to_float(to_int((ea + ea + eb + 1.5f) * (1.0f / 3.0f)));
    const F8 near_b = to_float(to_int((eb + eb + ea + 1.5f) * (1.0f / 3.0f)));
    const F8 half = to_float(to_int((ea + eb + 1.0f) * 0.5f));
    p[0] = ea, p[1] = eb;
    p[2] = three ? half : near_a;
    p[3] = three ? splat(kInf) : near_b;
}

TEXMINT_BC_LANES void palettes(const Fit& f, I8 three, F8 p[3][4]) {
    for (int c = 0; c < 3; ++c) palette(f.a[c], f.b[c], c, three, p[c]);
}

// Gives every texel its nearest palette entry (the first of equals) and returns the weighted
// squared error. A texel's distance to entry k is |x|^2 - 2 x.p + |p|^2; four times it plus k is
// a whole number below 2^22, so one minimum over those keys finds the entry and its distance
// exactly, and every order of additions gives the same totals.
TEXMINT_BC_LANES F8 match(const Lanes& px, const F8 p[3][4], I8 index[16]) {
    F8 base[4], scaled[3][4];
    for (int k = 0; k < 4; ++k) {
        const I8 barred = p[0][k] == kInf;  // entry 3 of a three-colour palette
        const F8 norm = p[0][k] * p[0][k] + p[1][k] * p[1][k] + p[2][k] * p[2][k];
        base[k] = barred ? splat(kInf) : 4.0f * norm + float(k);
        for (int c = 0; c < 3; ++c) scaled[c][k] = barred ? splat(0.0f) : -8.0f * p[c][k];
    }
    F8 total = splat(0.0f);
    for (int t = 0; t < 16; ++t) {
        F8 best = splat(kInf);
        for (int k = 0; k < 4; ++k) {
            const F8 key = base[k] + scaled[0][k] * px.x[0][t] + scaled[1][k] * px.x[1][t] +
                           scaled[2][k] * px.x[2][t];
            best = min(best, key);
        }
        const I8 key = to_int(best + px.norm4[t]);
        index[t] = key & 3;
        total += to_float(key >> 2) * px.w[t];
    }
    return total;
}

// The endpoints at the extremes of the texels' projections onto their principal axis.
TEXMINT_BC_LANES void principal_extremes(const Lanes& px, F8 a[3], F8 b[3]) {
    F8 n = splat(0.0f), sum[3] = {};
    for (int t = 0; t < 16; ++t) {
        n += px.w[t];
        for (int c = 0; c < 3; ++c) sum[c] += px.w[t] * px.x[c][t];
    }
    const F8 inv = 1.0f / max(n, splat(1.0f));
    F8 mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = sum[c] * inv;
    F8 rr = {}, rg = {}, rb = {}, gg = {}, gb = {}, bb = {};
    for (int t = 0; t < 16; ++t) {
        const F8 dr = px.x[0][t] - mean[0], dg = px.x[1][t] - mean[1], db = px.x[2][t] - mean[2];
        const F8 wr = px.w[t] * dr, wg = px.w[t] * dg;
        rr += wr * dr, rg += wr * dg, rb += wr * db;
        gg += wg * dg, gb += wg * db, bb += px.w[t] * db * db;
    }
    // Power iteration from the row of the largest diagonal entry, scaled by its largest component.
    const I8 r_first = (rr >= gg) & (rr >= bb), g_first = ~r_first & (gg >= bb);
    F8 v[3] = {r_first   ? rr
               : g_first ? rg
                         : rb,
               r_first   ? rg
               : g_first ? gg
                         : gb,
               r_first   ? rb
               : g_first ? gb
                         : bb};
    for (int iteration = 0; iteration < 4; ++iteration) {
        const F8 next[3] = {rr * v[0] + rg * v[1] + rb * v[2], rg * v[0] + gg * v[1] + gb * v[2],
                            rb * v[0] + gb * v[1] + bb * v[2]};
        const F8 scale = max(max(abs(next[0]), abs(next[1])), abs(next[2]));
        const I8 usable = scale > 0.0f;
        const F8 inv_scale = 1.0f / (usable ? scale : splat(1.0f));
        for (int c = 0; c < 3; ++c) v[c] = usable ? next[c] * inv_scale : v[c];
    }
    F8 lo = splat(kInf), hi = splat(-kInf);
    for (int t = 0; t < 16; ++t) {
        const F8 along = (px.x[0][t] - mean[0]) * v[0] + (px.x[1][t] - mean[1]) * v[1] +
                         (px.x[2][t] - mean[2]) * v[2];
        const I8 counts = px.w[t] > 0.0f;
        lo = counts ? min(lo, along) : lo;
        hi = counts ? max(hi, along) : hi;
    }
    const F8 length2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const I8 spread = (length2 > 0.0f) & (n > 0.0f);
    const F8 inv_length2 = 1.0f / (spread ? length2 : splat(1.0f));
    const F8 to_hi = spread ? hi * inv_length2 : splat(0.0f);
    const F8 to_lo = spread ? lo * inv_length2 : splat(0.0f);
    for (int c = 0; c < 3; ++c) a[c] = mean[c] + v[c] * to_hi, b[c] = mean[c] + v[c] * to_lo;
}

// Least-squares endpoints for the indices the texels took (share of endpoint a: 1, 0, 2/3, 1/3
// with four colours; 1, 0, 1/2 with three). Lanes whose system is singular keep a and b.
TEXMINT_BC_LANES void least_squares(const Lanes& px, const I8 index[16], I8 three, F8 a[3],
                                    F8 b[3]) {
    const F8 third_share = three ? splat(0.5f) : splat(2.0f / 3.0f);
    F8 aa = {}, bb = {}, ab = {}, ax[3] = {}, bx[3] = {};
    for (int t = 0; t < 16; ++t) {
        const I8 k = index[t];
        const F8 share = k == 0   ? splat(1.0f)
                         : k == 1 ? splat(0.0f)
                         : k == 2 ? third_share
                                  : splat(1.0f / 3.0f);
        const F8 wa = px.w[t] * share, wb = px.w[t] * (1.0f - share);
        aa += wa * share, bb += wb * (1.0f - share), ab += wa * (1.0f - share);
        for (int c = 0; c < 3; ++c) ax[c] += wa * px.x[c][t], bx[c] += wb * px.x[c][t];
    }
    const F8 det = aa * bb - ab * ab;
    const I8 solvable = det > 1e-3f;
    const F8 inv = 1.0f / (solvable ? det : splat(1.0f));
    for (int c = 0; c < 3; ++c) {
        a[c] = solvable ? (ax[c] * bb - bx[c] * ab) * inv : a[c];
        b[c] = solvable ? (bx[c] * aa - ax[c] * ab) * inv : b[c];
    }
}

TEXMINT_BC_LANES Fit snapped(const F8 a[3], const F8 b[3]) {
    Fit f;
    for (int c = 0; c < 3; ++c) f.a[c] = snap(a[c], c), f.b[c] = snap(b[c], c);
    return f;
}

// Squared distances of every texel to every palette entry in one channel.
struct Distances {
    F8 d[3][4][16];  // [channel][entry][texel]
};

TEXMINT_BC_LANES void channel_distances(const Lanes& px, int c, const F8 p[4], Distances& dist) {
    for (int k = 0; k < 4; ++k) {
        for (int t = 0; t < 16; ++t) {
            const F8 d = px.x[c][t] - p[k];
            dist.d[c][k][t] = d * d;
        }
    }
}

// The four single-level moves of one channel's endpoints: a down, a up, b down, b up.
constexpr int kMoves = 4;
constexpr int kMoveA[kMoves] = {-1, 1, 0, 0}, kMoveB[kMoves] = {0, 0, -1, 1};

// The block error after each move of channel c, the move's palette values in p[move]. A move of
// endpoint a leaves entry 1 (endpoint b) as it was and a move of b entry 0; every other entry's
// distance is the other channels' share, from `dist`, plus this channel's new one. One pass over
// the texels scores all four moves.
TEXMINT_BC_LANES void move_errors(const Lanes& px, int c, const Distances& dist,
                                  const F8 p[kMoves][4], F8 error[kMoves]) {
    const int o1 = c == 0 ? 1 : 0, o2 = c == 2 ? 1 : 2;
    for (int m = 0; m < kMoves; ++m) error[m] = splat(0.0f);
    for (int t = 0; t < 16; ++t) {
        const F8 x = px.x[c][t], w = px.w[t];
        F8 other[4];
        for (int k = 0; k < 4; ++k) other[k] = dist.d[o1][k][t] + dist.d[o2][k][t];
        const F8 kept_b = other[1] + dist.d[c][1][t], kept_a = other[0] + dist.d[c][0][t];
        for (int m = 0; m < kMoves; ++m) {
            const int moved = m < 2 ? 0 : 1;  // the entry of the endpoint that moves
            F8 best = m < 2 ? kept_b : kept_a;
            for (int k = 0; k < 4; ++k) {
                if (k == 1 - moved) continue;
                const F8 d = x - p[m][k];
                best = min(best, other[k] + d * d);
            }
            error[m] += best * w;
        }
    }
}

// Moves single endpoint channels one level at a time while that lowers the true error. A move
// changes one channel of the palette, so only that channel's distances are computed anew.
TEXMINT_BC_LANES void climb(const Lanes& px, I8 three, Fit& f) {
    Distances dist;
    for (int c = 0; c < 3; ++c) {
        F8 p[4];
        palette(f.a[c], f.b[c], c, three, p);
        channel_distances(px, c, p, dist);
    }
    // Steps are channel evaluations in order; a channel whose last evaluation moved nothing, with
    // nothing moved since in any lane, would move nothing again and is passed over.
    int step = 0, last_move = -1, evaluated[3] = {-1, -1, -1};
    for (int pass = 0; pass < kClimbPasses; ++pass) {
        for (int c = 0; c < 3; ++c, ++step) {
            if (evaluated[c] > last_move) continue;
            evaluated[c] = step;
            const int top = c == 1 ? 63 : 31;
            I8 a[kMoves], b[kMoves];
            F8 p[kMoves][4], error[kMoves];
            for (int m = 0; m < kMoves; ++m) {
                a[m] = f.a[c] + kMoveA[m], b[m] = f.b[c] + kMoveB[m];
                palette(a[m], b[m], c, three, p[m]);
            }
            move_errors(px, c, dist, p, error);
            F8 best = f.error;
            I8 best_a = f.a[c], best_b = f.b[c];
            for (int m = 0; m < kMoves; ++m) {
                const I8 moved = m < 2 ? a[m] : b[m];
                const I8 better = (moved >= 0) & (moved <= top) & (error[m] < best);
                best = better ? error[m] : best;
                best_a = better ? a[m] : best_a;
                best_b = better ? b[m] : best_b;
            }
            if (!any(best < f.error)) continue;
            last_move = step;
            f.a[c] = best_a, f.b[c] = best_b, f.error = best;
            F8 chosen[4];
            palette(f.a[c], f.b[c], c, three, chosen);
            channel_distances(px, c, chosen, dist);
        }
        if (last_move < step - 3) break;  // a whole pass moved nothing
    }
}

TEXMINT_BC_LANES void keep_better(Fit& best, I8 best_index[16], const Fit& f, const I8 index[16]) {
    const I8 better = f.error < best.error;
    for (int c = 0; c < 3; ++c) {
        best.a[c] = better ? f.a[c] : best.a[c];
        best.b[c] = better ? f.b[c] : best.b[c];
    }
    best.error = better ? f.error : best.error;
    for (int t = 0; t < 16; ++t) best_index[t] = better ? index[t] : best_index[t];
}

// The whole fit of one palette mode per lane; `index` receives the texels' entries.
// A fit from endpoints a and b: snapped, then refitted once by least squares for the indices the
// texels took; the better of the two. `index` receives its texels' entries.
TEXMINT_BC_LANES Fit start(const Lanes& px, I8 three, F8 a[3], F8 b[3], I8 index[16]) {
    Fit best = snapped(a, b);
    F8 p[3][4];
    palettes(best, three, p);
    best.error = match(px, p, index);
    least_squares(px, index, three, a, b);
    Fit f = snapped(a, b);
    I8 refit_index[16];
    palettes(f, three, p);
    f.error = match(px, p, refit_index);
    keep_better(best, index, f, refit_index);
    return best;
}

// The whole fit of one palette mode per lane. Two starts along the principal axis, at the
// extremes and inset by a sixteenth of the span at both ends (least squares from either settles
// in different places often enough to be worth the second), then endpoint moves from the better.
// The whole fit of one palette mode per lane: the better of the starts along the principal axis,
// then endpoint moves from it. `index` receives the texels' entries.
// The ends of the texels' span along their principal axis, which both palette modes start from.
struct Extremes {
    F8 a[3], b[3];
};

TEXMINT_BC_LANES Fit fit(const Lanes& px, const Extremes& ends, I8 three, I8 index[16]) {
    const F8* a = ends.a;
    const F8* b = ends.b;
    F8 refit_a[3] = {}, refit_b[3] = {};
    Fit best;
    for (int s = 0; s < kStarts; ++s) {
        const Start& from = kStartList[s];
        F8 start_a[3], start_b[3];
        for (int c = 0; c < 3; ++c) {
            const F8 ea = from.from_extremes_refit ? refit_a[c] : a[c];
            const F8 eb = from.from_extremes_refit ? refit_b[c] : b[c];
            const F8 d = (ea - eb) * from.inset;
            start_a[c] = ea - d, start_b[c] = eb + d;
        }
        // Exact lanes cannot be bettered: once every lane is, later starts would change nothing.
        if (s > 0 && !any(best.error > 0.0f)) break;
        I8 start_index[16];
        const Fit f = start(px, three, start_a, start_b, s == 0 ? index : start_index);
        if (from.inset == 0.0f) {  // the extremes: start() left their refit in start_a, start_b
            for (int c = 0; c < 3; ++c) refit_a[c] = start_a[c], refit_b[c] = start_b[c];
        }
        if (s == 0) {
            best = f;
        } else {
            keep_better(best, index, f, start_index);
        }
    }
    if (!any(best.error > 0.0f)) return best;  // `index` holds the best start's entries
    climb(px, three, best);
    F8 p[3][4];
    palettes(best, three, p);
    match(px, p, index);
    return best;
}

// BC1's three-colour try for an opaque block, which wins far less often than the four-colour
// fit: one least-squares fit for the four-colour entries with both mixes read as the midpoint.
// (A start of its own, or endpoint moves, gain nothing measurable on natural textures.)
TEXMINT_BC_LANES Fit three_colour_refit(const Lanes& px, const Extremes& ends,
                                        const I8 four_index[16], I8 index[16]) {
    const I8 three = splat_int(-1);
    F8 a[3], b[3];
    for (int c = 0; c < 3; ++c) a[c] = ends.a[c], b[c] = ends.b[c];
    for (int t = 0; t < 16; ++t) index[t] = four_index[t] > 2 ? splat_int(2) : four_index[t];
    least_squares(px, index, three, a, b);
    Fit f = snapped(a, b);
    F8 p[3][4];
    palettes(f, three, p);
    f.error = match(px, p, index);
    return f;
}

// What the vector part hands to the block writer, one column per lane: the finished blocks, and
// the lanes it leaves to the writer (no fitted texel, or only one colour among them).
struct LaneBlocks {
    std::uint32_t endpoints[kLanes];  // c0 | c1 << 16, in block order
    std::uint32_t bits[kLanes];       // two index bits per texel, texel 0 lowest
    std::int32_t by_writer[kLanes];
    std::uint32_t fitted[kLanes], transparent[kLanes];
};

using U8 = std::uint32_t __attribute__((vector_size(32)));

TEXMINT_BC_LANES I8 load(const std::uint32_t* p) {
    I8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V, class T>
TEXMINT_BC_LANES void store(T* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

TEXMINT_BC_LANES I8 pack(const I8 q[3]) {
    return (q[0] << 11) | (q[1] << 5) | q[2];
}

// Four colours need c0 > c1 and three c0 <= c1; swapping the endpoints swaps the entries they
// head (0 and 1, and with four colours 2 and 3). Transparent texels take entry 3.
TEXMINT_BC_LANES void finish_blocks(const Fit& f, I8 three, const I8 index[16], U8 transparent,
                                    LaneBlocks& out) {
    const I8 c0 = pack(f.a), c1 = pack(f.b);
    const I8 swap = three ? c0 > c1 : c0 < c1;
    store(out.endpoints, swap ? c1 | (c0 << 16) : c0 | (c1 << 16));
    U8 bits = {};
    for (int t = 0; t < 16; ++t) {
        const I8 k = index[t];
        const I8 swapped = three ? (k < 2 ? k ^ 1 : k) : k ^ 1;
        const I8 clear = ((transparent >> t) & 1) != 0;
        const I8 entry = clear ? splat_int(3) : swap ? swapped : k;
        bits |= __builtin_convertvector(entry, U8) << (2 * t);
    }
    store(out.bits, bits);
}

TEXMINT_BC_LANES void fit_lanes(const BlockBatch& batch, ColourMode mode, LaneBlocks& out) {
    constexpr int kTransparentBelow = 128;
    U8 inside, fit_bits = {}, clear_bits = {};
    for (int l = 0; l < kLanes; ++l) inside[l] = l < batch.count ? batch.inside[l] : 0;
    Lanes px;
    F8 lo[3], hi[3];
    for (int c = 0; c < 3; ++c) lo[c] = splat(255.0f), hi[c] = splat(0.0f);
    for (int t = 0; t < 16; ++t) {
        const I8 v = load(batch.texel[t]);
        const U8 in = (inside >> t) & 1u;
        const U8 clear =
            mode == ColourMode::kBestOfBoth
                ? in & __builtin_convertvector(((v >> 24) & 0xFF) < kTransparentBelow, U8)
                : U8{};
        const U8 fitted = in & ~clear;
        fit_bits |= fitted << t, clear_bits |= clear << t;
        px.w[t] = to_float(__builtin_convertvector(fitted, I8));
        for (int c = 0; c < 3; ++c) {
            px.x[c][t] = to_float((v >> (8 * c)) & 0xFF);
            const I8 counts = px.w[t] > 0.0f;
            lo[c] = counts ? min(lo[c], px.x[c][t]) : lo[c];
            hi[c] = counts ? max(hi[c], px.x[c][t]) : hi[c];
        }
        px.norm4[t] =
            4.0f * (px.x[0][t] * px.x[0][t] + px.x[1][t] * px.x[1][t] + px.x[2][t] * px.x[2][t]);
    }
    // No fitted texel, or one colour among them: the writer's tables serve those lanes. Their
    // texels stop counting here, so that they end every search at once (as exact lanes do) and a
    // batch of them costs no search at all.
    const I8 by_writer = (lo[0] >= hi[0]) & (lo[1] >= hi[1]) & (lo[2] >= hi[2]);
    store(out.by_writer, by_writer);
    for (int t = 0; t < 16; ++t) px.w[t] = by_writer ? splat(0.0f) : px.w[t];
    store(out.fitted, fit_bits);
    store(out.transparent, clear_bits);
    const I8 forced_three = __builtin_convertvector(clear_bits, I8) != 0;

    Extremes ends;
    principal_extremes(px, ends.a, ends.b);
    I8 index[16];
    Fit best = fit(px, ends, forced_three, index);
    I8 three = forced_three;
    if (mode == ColourMode::kBestOfBoth) {
        const I8 try_three = ~forced_three & (best.error > kThreeColourWorthTrying);
        if (any(try_three)) {
            I8 three_index[16];
            const Fit f = three_colour_refit(px, ends, index, three_index);
            const I8 better = try_three & (f.error < best.error);
            for (int c = 0; c < 3; ++c) {
                best.a[c] = better ? f.a[c] : best.a[c];
                best.b[c] = better ? f.b[c] : best.b[c];
            }
            for (int t = 0; t < 16; ++t) index[t] = better ? three_index[t] : index[t];
            three |= better;
        }
    }
    finish_blocks(best, three, index, clear_bits, out);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TEXMINT_BC_HAVE_AVX2 1
__attribute__((target("avx2"))) void fit_lanes_avx2(const BlockBatch& batch, ColourMode mode,
                                                    LaneBlocks& out) {
    fit_lanes(batch, mode, out);
}
#endif

void fit_lanes_plain(const BlockBatch& batch, ColourMode mode, LaneBlocks& out) {
    fit_lanes(batch, mode, out);
}

void write(std::uint32_t endpoints, std::uint32_t bits, std::uint8_t out[8]) {
    for (int i = 0; i < 4; ++i) out[i] = (endpoints >> (8 * i)) & 0xff;
    for (int i = 0; i < 4; ++i) out[4 + i] = (bits >> (8 * i)) & 0xff;
}

// A lane with at most one distinct fitted colour: the tabled endpoints that decode nearest to it
// (black ones when there is none), every fitted texel on the entry that shows it.
void write_by_table(const BlockBatch& batch, int lane, const LaneBlocks& blocks, ColourMode mode,
                    std::uint8_t out[8]) {
    const std::uint32_t fitted = blocks.fitted[lane], transparent = blocks.transparent[lane];
    SingleColourFit best;  // black endpoints, entry 0
    if (fitted != 0) {
        const std::uint32_t texel = batch.texel[std::countr_zero(fitted)][lane];
        const Rgb c{int(texel & 0xFF), int((texel >> 8) & 0xFF), int((texel >> 16) & 0xFF)};
        best.error = -1;
        if (transparent == 0) best = fit_single_colour_four(c);
        if (mode == ColourMode::kBestOfBoth) {
            const SingleColourFit three = fit_single_colour_three(c);
            if (best.error < 0 || three.error < best.error) best = three;
        }
    }
    std::uint32_t bits = 0;
    for (int t = 15; t >= 0; --t) {
        bits = (bits << 2) | ((transparent >> t) & 1 ? 3u : std::uint32_t(best.index));
    }
    write(best.c0 | std::uint32_t{best.c1} << 16, bits, out);
}

using FitLanes = void (*)(const BlockBatch&, ColourMode, LaneBlocks&);

void encode_with(FitLanes fit_lanes_in, const BlockBatch& batch, ColourMode mode, std::uint8_t* out,
                 std::size_t stride) {
    assert(batch.count >= 1 && batch.count <= kLanes);
    assert(stride >= 8);
    LaneBlocks blocks;
    fit_lanes_in(batch, mode, blocks);
    for (int l = 0; l < batch.count; ++l) {
        if (blocks.by_writer[l]) {
            write_by_table(batch, l, blocks, mode, out + l * stride);
        } else {
            write(blocks.endpoints[l], blocks.bits[l], out + l * stride);
        }
    }
}

}  // namespace

void encode_colour_batch(const BlockBatch& batch, ColourMode mode, std::uint8_t* out,
                         std::size_t stride) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return encode_with(fit_lanes_avx2, batch, mode, out, stride);
#endif
    encode_with(fit_lanes_plain, batch, mode, out, stride);
}

namespace plain {
void encode_colour_batch(const BlockBatch& batch, ColourMode mode, std::uint8_t* out,
                         std::size_t stride) {
    encode_with(fit_lanes_plain, batch, mode, out, stride);
}
}  // namespace plain

}  // namespace texmint::engine::bc
