#include "colour_batch.h"

#include <algorithm>
#include <array>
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

// The block error when channel c takes the palette values p, with `kept` the entry the move
// leaves as it was: `whole` holds every entry's distance over all channels before the move, and
// `other` the other two channels' share of it.
template <int kKept>
TEXMINT_BC_LANES F8 error_with(const Lanes& px, int c, const F8 other[4][16], const F8 whole[4][16],
                               const F8 p[4]) {
    F8 total = splat(0.0f);
    for (int t = 0; t < 16; ++t) {
        const F8 x = px.x[c][t];
        F8 best = whole[kKept][t];
        for (int k = 0; k < 4; ++k) {
            if (k == kKept) continue;
            const F8 d = x - p[k];
            best = min(best, other[k][t] + d * d);
        }
        total += best * px.w[t];
    }
    return total;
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
    for (int pass = 0; pass < kClimbPasses; ++pass) {
        I8 moved_any = {};
        for (int c = 0; c < 3; ++c) {
            const int o1 = c == 0 ? 1 : 0, o2 = c == 2 ? 1 : 2, top = c == 1 ? 63 : 31;
            F8 other[4][16], whole[4][16];
            for (int k = 0; k < 4; ++k) {
                for (int t = 0; t < 16; ++t) {
                    other[k][t] = dist.d[o1][k][t] + dist.d[o2][k][t];
                    whole[k][t] = other[k][t] + dist.d[c][k][t];
                }
            }
            F8 best = f.error;
            I8 best_a = f.a[c], best_b = f.b[c];
            // Moving endpoint a keeps entry 1 (endpoint b) and moving b keeps entry 0.
            for (int step = -1; step <= 1; step += 2) {
                for (int end = 0; end < 2; ++end) {
                    const I8 a = end == 0 ? f.a[c] + step : f.a[c];
                    const I8 b = end == 1 ? f.b[c] + step : f.b[c];
                    const I8 moved = end == 0 ? a : b;
                    const I8 valid = (moved >= 0) & (moved <= top);
                    F8 p[4];
                    palette(a, b, c, three, p);
                    const F8 e = end == 0 ? error_with<1>(px, c, other, whole, p)
                                          : error_with<0>(px, c, other, whole, p);
                    const I8 better = valid & (e < best);
                    best = better ? e : best;
                    best_a = better ? a : best_a;
                    best_b = better ? b : best_b;
                }
            }
            const I8 moved = best < f.error;
            if (!any(moved)) continue;
            f.a[c] = best_a, f.b[c] = best_b, f.error = best;
            moved_any |= moved;
            F8 p[4];
            palette(f.a[c], f.b[c], c, three, p);
            channel_distances(px, c, p, dist);
        }
        if (!any(moved_any)) break;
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
TEXMINT_BC_LANES Fit fit(const Lanes& px, I8 three, I8 index[16]) {
    F8 a[3], b[3];
    principal_extremes(px, a, b);
    F8 inset_a[3], inset_b[3];
    for (int c = 0; c < 3; ++c) {
        const F8 d = (a[c] - b[c]) * (1.0f / 16.0f);
        inset_a[c] = a[c] - d, inset_b[c] = b[c] + d;
    }
    Fit best = start(px, three, inset_a, inset_b, index);
    I8 extremes_index[16];
    const Fit extremes = start(px, three, a, b, extremes_index);
    keep_better(best, index, extremes, extremes_index);
    climb(px, three, best);
    F8 p[3][4];
    palettes(best, three, p);
    match(px, p, index);
    return best;
}

// What the vector part hands to the block writer, one column per lane.
struct LaneFits {
    std::int32_t a[3][kLanes], b[3][kLanes];
    std::int32_t three[kLanes];
    std::int32_t index[16][kLanes];
};

TEXMINT_BC_LANES I8 load(const std::uint32_t* p) {
    I8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V, class T>
TEXMINT_BC_LANES void store(T* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

TEXMINT_BC_LANES void fit_lanes(const BlockBatch& batch, const std::uint16_t fitted[kLanes],
                                const std::uint16_t transparent[kLanes], ColourMode mode,
                                LaneFits& out) {
    Lanes px;
    I8 fit_bits, forced_three;
    for (int l = 0; l < kLanes; ++l) {
        fit_bits[l] = fitted[l];
        forced_three[l] = transparent[l] ? -1 : 0;
    }
    for (int t = 0; t < 16; ++t) {
        const I8 v = load(batch.texel[t]);
        px.x[0][t] = to_float(v & 0xFF);
        px.x[1][t] = to_float((v >> 8) & 0xFF);
        px.x[2][t] = to_float((v >> 16) & 0xFF);
        px.w[t] = to_float((fit_bits >> t) & 1);
        px.norm4[t] =
            4.0f * (px.x[0][t] * px.x[0][t] + px.x[1][t] * px.x[1][t] + px.x[2][t] * px.x[2][t]);
    }
    I8 index[16];
    Fit best = fit(px, forced_three, index);
    I8 three = forced_three;
    if (mode == ColourMode::kBestOfBoth) {
        const I8 try_three = ~forced_three & (best.error > kThreeColourWorthTrying);
        if (any(try_three)) {
            I8 three_index[16];
            const Fit f = fit(px, splat_int(-1), three_index);
            const I8 better = try_three & (f.error < best.error);
            Fit chosen = best;
            for (int c = 0; c < 3; ++c) {
                chosen.a[c] = better ? f.a[c] : best.a[c];
                chosen.b[c] = better ? f.b[c] : best.b[c];
            }
            best = chosen;
            for (int t = 0; t < 16; ++t) index[t] = better ? three_index[t] : index[t];
            three |= better;
        }
    }
    for (int c = 0; c < 3; ++c) store(out.a[c], best.a[c]), store(out.b[c], best.b[c]);
    store(out.three, three);
    for (int t = 0; t < 16; ++t) store(out.index[t], index[t]);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TEXMINT_BC_HAVE_AVX2 1
__attribute__((target("avx2"))) void fit_lanes_avx2(const BlockBatch& batch,
                                                    const std::uint16_t fitted[kLanes],
                                                    const std::uint16_t transparent[kLanes],
                                                    ColourMode mode, LaneFits& out) {
    fit_lanes(batch, fitted, transparent, mode, out);
}
#endif

void fit_lanes_plain(const BlockBatch& batch, const std::uint16_t fitted[kLanes],
                     const std::uint16_t transparent[kLanes], ColourMode mode, LaneFits& out) {
    fit_lanes(batch, fitted, transparent, mode, out);
}

// A finished block: endpoints in block order and the texels' indices.
struct Block {
    std::uint16_t c0 = 0, c1 = 0;
    std::array<std::uint8_t, 16> index{};
};

void write(const Block& b, std::uint8_t out[8]) {
    out[0] = b.c0 & 0xff, out[1] = b.c0 >> 8;
    out[2] = b.c1 & 0xff, out[3] = b.c1 >> 8;
    std::uint32_t bits = 0;
    for (int t = 15; t >= 0; --t) bits = (bits << 2) | b.index[t];
    for (int i = 0; i < 4; ++i) out[4 + i] = (bits >> (8 * i)) & 0xff;
}

// Four colours need c0 > c1 and three c0 <= c1; swapping the endpoints swaps the entries they
// head (0 and 1, and with four colours 2 and 3).
Block ordered(const LaneFits& fits, int lane) {
    Block block;
    block.c0 = pack565(fits.a[0][lane], fits.a[1][lane], fits.a[2][lane]);
    block.c1 = pack565(fits.b[0][lane], fits.b[1][lane], fits.b[2][lane]);
    for (int t = 0; t < 16; ++t) block.index[t] = static_cast<std::uint8_t>(fits.index[t][lane]);
    const bool three = fits.three[lane] != 0;
    if (three ? block.c0 <= block.c1 : block.c0 >= block.c1) return block;
    std::swap(block.c0, block.c1);
    for (auto& k : block.index) k = three ? (k < 2 ? k ^ 1 : k) : k ^ 1;
    return block;
}

std::uint32_t rgb_of(std::uint32_t texel) {
    return texel & 0xFFFFFF;
}

// A block whose fitted texels share one colour: the tabled endpoints that decode nearest to it.
Block single_colour(std::uint32_t texel, bool may_use_four, bool may_use_three) {
    const Rgb c{int(texel & 0xFF), int((texel >> 8) & 0xFF), int((texel >> 16) & 0xFF)};
    SingleColourFit best;
    best.error = -1;
    if (may_use_four) best = fit_single_colour_four(c);
    if (may_use_three) {
        const SingleColourFit three = fit_single_colour_three(c);
        if (best.error < 0 || three.error < best.error) best = three;
    }
    Block block{best.c0, best.c1, {}};
    block.index.fill(static_cast<std::uint8_t>(best.index));
    return block;
}

// Lanes with at most one distinct fitted colour skip the fit; the rest take the vector result.
Block lane_block(const BlockBatch& batch, int lane, std::uint16_t fitted, std::uint16_t transparent,
                 ColourMode mode, const LaneFits& fits) {
    int first = -1;
    bool one_colour = true;
    for (int t = 0; t < 16 && one_colour; ++t) {
        if (!((fitted >> t) & 1)) continue;
        if (first < 0) first = t;
        one_colour = rgb_of(batch.texel[t][lane]) == rgb_of(batch.texel[first][lane]);
    }
    Block block;
    if (first < 0) {
        block = Block{};  // nothing to match: black endpoints
    } else if (one_colour) {
        block = single_colour(batch.texel[first][lane], transparent == 0,
                              mode == ColourMode::kBestOfBoth);
    } else {
        block = ordered(fits, lane);
    }
    for (int t = 0; t < 16; ++t) {
        if ((transparent >> t) & 1) block.index[t] = 3;
    }
    return block;
}

using FitLanes = void (*)(const BlockBatch&, const std::uint16_t*, const std::uint16_t*, ColourMode,
                          LaneFits&);

void encode_with(FitLanes fit_lanes_in, const BlockBatch& batch, ColourMode mode, std::uint8_t* out,
                 std::size_t stride) {
    assert(batch.count >= 1 && batch.count <= kLanes);
    assert(stride >= 8);
    constexpr int kTransparentBelow = 128;
    std::uint16_t fitted[kLanes] = {}, transparent[kLanes] = {};
    for (int l = 0; l < batch.count; ++l) {
        for (int t = 0; t < 16; ++t) {
            if (!((batch.inside[l] >> t) & 1)) continue;
            const bool clear =
                mode == ColourMode::kBestOfBoth && (batch.texel[t][l] >> 24) < kTransparentBelow;
            (clear ? transparent[l] : fitted[l]) |= static_cast<std::uint16_t>(1u << t);
        }
    }
    LaneFits fits;
    fit_lanes_in(batch, fitted, transparent, mode, fits);
    for (int l = 0; l < batch.count; ++l) {
        write(lane_block(batch, l, fitted[l], transparent[l], mode, fits), out + l * stride);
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
