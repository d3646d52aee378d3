#include "alpha_batch.h"

#include <cassert>
#include <cstring>

#include "kernels.h"

namespace texmint::engine::bc {
namespace {

// Eight-lane vectors as in colour_batch.cpp: one block per lane, every step lane by lane and exact
// or correctly rounded, so both builds give the same bits.
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));
#define TEXMINT_BC_LANES inline __attribute__((always_inline))

// A texel that decodes on the other side of the alpha cut costs more than any squared error of a
// whole block (16 * 255^2), so a fit that keeps every texel on its side wins over one that does
// not.
constexpr float kCrossing = 1048576.0f;

TEXMINT_BC_LANES F8 splat(float x) {
    return F8{} + x;
}
TEXMINT_BC_LANES I8 splat_int(int x) {
    return I8{} + x;
}
TEXMINT_BC_LANES F8 to_float(I8 v) {
    return __builtin_convertvector(v, F8);
}
// Towards zero, as integer division of non-negative values is.
TEXMINT_BC_LANES I8 to_int(F8 v) {
    return __builtin_convertvector(v, I8);
}
TEXMINT_BC_LANES I8 min(I8 a, I8 b) {
    return a < b ? a : b;
}
TEXMINT_BC_LANES I8 max(I8 a, I8 b) {
    return a > b ? a : b;
}
TEXMINT_BC_LANES bool any(I8 mask) {
    for (int l = 0; l < kLanes; ++l) {
        if (mask[l]) return true;
    }
    return false;
}

// The alpha values of the batch, whether each texel counts (weight 1) or not (0), and for the
// alpha cut which side each texel is on.
struct Alphas {
    F8 value[16], weight[16];
    I8 above[16];   // at or above the cut
    float cut = 0;  // 0: no cut
};

// The two kinds of block. Eight: a0 > a1, eight values from a0 down to a1 in sevenths. Six:
// a0 <= a1, six values from a0 up to a1 in fifths, then 0 and 255. A texel's position is its
// place on the interpolated ramp (0 at a0, `steps` at a1); the block stores index 0 for position
// 0, 1 for the last position, position + 1 between, and 6 and 7 for six's 0 and 255.
enum class Mode { kEight, kSix };

template <Mode mode>
struct Ramp {
    static constexpr int steps = mode == Mode::kEight ? 7 : 5;
    F8 value[steps + 1];
};

// A fit per lane: endpoints, each texel's position (-1 for 0, -2 for 255) and the weighted
// squared error (plus kCrossing per texel decoding across the cut).
struct AlphaFit {
    I8 a0, a1;
    F8 error;
    I8 position[16];
};

TEXMINT_BC_LANES void keep_where(I8 mask, AlphaFit& best, const AlphaFit& f) {
    best.a0 = mask ? f.a0 : best.a0;
    best.a1 = mask ? f.a1 : best.a1;
    best.error = mask ? f.error : best.error;
    for (int t = 0; t < 16; ++t) best.position[t] = mask ? f.position[t] : best.position[t];
}

// The ramp's values as decoders compute them: ((steps - p) a0 + p a1 + steps / 2) / steps in
// whole numbers (correctly rounded divisions of numbers below 2^11, truncated).
template <Mode mode>
TEXMINT_BC_LANES Ramp<mode> ramp(I8 a0, I8 a1) {
    constexpr int s = Ramp<mode>::steps;
    const F8 f0 = to_float(a0), f1 = to_float(a1);
    Ramp<mode> r;
    r.value[0] = f0, r.value[s] = f1;
    for (int p = 1; p < s; ++p) {
        r.value[p] =
            to_float(to_int((float(s - p) * f0 + float(p) * f1 + float(s / 2)) / float(s)));
    }
    return r;
}

// Every texel's nearest ramp value; with a cut, the nearest on the texel's side where the block
// has one. The ramp is monotonic, so the nearest position is the number of midpoints the value is
// past (ties stay nearer a0), and a value on the wrong side has the next position towards the
// texel on the right side, if any.
template <Mode mode, bool kCut>
TEXMINT_BC_LANES AlphaFit evaluate(const Alphas& px, I8 a0, I8 a1) {
    constexpr int s = Ramp<mode>::steps;
    const Ramp<mode> r = ramp<mode>(a0, a1);
    F8 midpoint2[s];  // twice the midpoints
    for (int k = 0; k < s; ++k) midpoint2[k] = r.value[k] + r.value[k + 1];
    AlphaFit f{a0, a1, splat(0.0f), {}};
    for (int t = 0; t < 16; ++t) {
        const F8 v = px.value[t], v2 = v + v;
        I8 p = splat_int(0);
        F8 at = r.value[0], before = r.value[0], after = r.value[1];
        for (int k = 0; k < s; ++k) {
            // Eight's ramp falls from a0 to a1, six's rises.
            const I8 past = mode == Mode::kEight ? v2 < midpoint2[k] : v2 > midpoint2[k];
            p -= past;  // a true mask is -1; the midpoints passed are the first ones
            at = past ? r.value[k + 1] : at;
            if constexpr (kCut) {
                before = past ? r.value[k] : before;
                after = past ? r.value[k + 1 < s ? k + 2 : s] : after;
            }
        }
        F8 error = (v - at) * (v - at);
        if constexpr (kCut) {
            // The neighbour towards the texel's side: higher values are towards a0 in eight.
            const I8 crosses = px.above[t] != (at >= px.cut);
            const I8 toward_a0 = mode == Mode::kEight ? px.above[t] : ~px.above[t];
            const I8 can_move = toward_a0 ? p > 0 : p < s;
            const F8 other = toward_a0 ? before : after;
            const I8 move = crosses & can_move & (px.above[t] == (other >= px.cut));
            p = move ? p + (toward_a0 ? splat_int(-1) : splat_int(1)) : p;
            at = move ? other : at;
            error = (v - at) * (v - at);
            error = (crosses & ~move) ? error + kCrossing : error;
        }
        if constexpr (mode == Mode::kSix) {
            // The exact 0 and 255, where nearer (0 is never above a cut, 255 always is).
            const F8 to_zero = v * v, to_full = (255.0f - v) * (255.0f - v);
            I8 use_zero = to_zero < error;
            if constexpr (kCut) use_zero = (use_zero | (error >= kCrossing)) & ~px.above[t];
            error = use_zero ? to_zero : error;
            I8 use_full = to_full < error;
            if constexpr (kCut) use_full = (use_full | (error >= kCrossing)) & px.above[t];
            error = use_full ? to_full : error;
            p = use_zero ? splat_int(-1) : p;
            p = use_full ? splat_int(-2) : p;
        }
        f.error += error * px.weight[t];
        f.position[t] = p;
    }
    return f;
}

// Rounds half away from zero and clamps to 0..255, as std::clamp(std::lround(v), 0, 255).
TEXMINT_BC_LANES I8 round_to_byte(F8 v) {
    v = v > 0.0f ? v : splat(0.0f);
    const I8 whole = to_int(v);
    const I8 up = (v - to_float(whole)) >= 0.5f;
    return min(whole - up, splat_int(255));  // a true mask is -1
}

// Least-squares endpoints for the positions the texels took (six's 0 and 255 left out); lanes
// where the system is singular, or where the endpoints would change the kind of block, keep
// `from`.
template <Mode mode, bool kCut>
TEXMINT_BC_LANES AlphaFit least_squares(const Alphas& px, const AlphaFit& from) {
    constexpr float s = Ramp<mode>::steps;
    F8 aa = {}, bb = {}, ab = {}, ax = {}, bx = {};
    for (int t = 0; t < 16; ++t) {
        const I8 use = (px.weight[t] != 0.0f) & (from.position[t] >= 0);
        const F8 pos = to_float(from.position[t]) * (1.0f / s);
        const F8 q = 1.0f - pos, x = px.value[t];
        aa = use ? aa + q * q : aa, bb = use ? bb + pos * pos : bb, ab = use ? ab + q * pos : ab;
        ax = use ? ax + q * x : ax, bx = use ? bx + pos * x : bx;
    }
    const F8 det = aa * bb - ab * ab;
    const I8 solvable = (det > 0.0f ? det : -det) >= 1e-6f;
    const F8 safe = solvable ? det : splat(1.0f);
    const I8 a0 = round_to_byte((ax * bb - bx * ab) / safe);
    const I8 a1 = round_to_byte((bx * aa - ax * ab) / safe);
    const I8 keeps_mode = mode == Mode::kEight ? a0 > a1 : a0 <= a1;
    AlphaFit out = from;
    const I8 take = solvable & keeps_mode & ((a0 != from.a0) | (a1 != from.a1));
    if (!any(take)) return out;
    const AlphaFit f = evaluate<mode, kCut>(px, a0, a1);
    keep_where(take & (f.error < from.error), out, f);
    return out;
}

// One kind of block for the lanes in `active`: endpoints at the ends of the texels' span (for
// six, of the texels other than 0 and 255), then refitted by least squares while that helps.
template <Mode mode, bool kCut>
TEXMINT_BC_LANES AlphaFit fit_mode(const Alphas& px, I8 active) {
    I8 lo = splat_int(255), hi = splat_int(0);
    for (int t = 0; t < 16; ++t) {
        const I8 v = to_int(px.value[t]);
        I8 counts = px.weight[t] != 0.0f;
        if (mode == Mode::kSix) counts &= (v != 0) & (v != 255);
        lo = counts ? min(lo, v) : lo;
        hi = counts ? max(hi, v) : hi;
    }
    const I8 none = lo > hi;
    lo = none ? splat_int(0) : lo;
    hi = none ? splat_int(255) : hi;
    AlphaFit best;
    if constexpr (mode == Mode::kEight) {
        // One value: exact at a0 (or, for 0, at a1) of the narrowest eight-value block.
        const I8 flat = lo == hi;
        const I8 zero = hi == 0;
        const I8 a0 = flat ? (zero ? splat_int(1) : hi) : hi;
        const I8 a1 = flat ? (zero ? splat_int(0) : hi - 1) : lo;
        best = evaluate<mode, kCut>(px, a0, a1);
    } else {
        best = evaluate<mode, kCut>(px, lo, hi);
    }
    // A second refit pays where the first one moved the endpoints (0.2 dB on natural alpha);
    // a third gains little more.
    for (int refit = 0; refit < 2 && any(active); ++refit) {
        active &= best.error != 0.0f;
        const AlphaFit f = least_squares<mode, kCut>(px, best);
        active &= f.error < best.error;
        keep_where(active, best, f);
    }
    return best;
}

TEXMINT_BC_LANES I8 load(const std::uint32_t* p) {
    I8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// What the lanes hand to the writer: endpoints and indices per lane.
struct LaneAlphas {
    std::int32_t a0[kLanes], a1[kLanes];
    std::int32_t index[16][kLanes];
};

template <Mode mode>
TEXMINT_BC_LANES I8 index_of(I8 position) {
    constexpr int s = Ramp<mode>::steps;
    I8 index = position + 1;
    index = position == 0 ? splat_int(0) : index;
    index = position == s ? splat_int(1) : index;
    if constexpr (mode == Mode::kSix) {
        index = position == -1 ? splat_int(6) : index;
        index = position == -2 ? splat_int(7) : index;
    }
    return index;
}

template <bool kCut>
TEXMINT_BC_LANES void fit_lanes(const Alphas& px, I8 inside, LaneAlphas& out) {
    const I8 lanes = inside != 0;
    AlphaFit best = fit_mode<Mode::kEight, kCut>(px, lanes);
    I8 index[16];
    for (int t = 0; t < 16; ++t) index[t] = index_of<Mode::kEight>(best.position[t]);
    // Six values plus the exact 0 and 255 serve blocks that hold either beside other values.
    I8 extremes = splat_int(0);
    for (int t = 0; t < 16; ++t) {
        extremes |= (px.weight[t] != 0.0f) & ((px.value[t] == 0.0f) | (px.value[t] == 255.0f));
    }
    const I8 try_six = lanes & extremes & (best.error != 0.0f);
    if (any(try_six)) {
        const AlphaFit six = fit_mode<Mode::kSix, kCut>(px, try_six);
        const I8 better = try_six & (six.error < best.error);
        best.a0 = better ? six.a0 : best.a0;
        best.a1 = better ? six.a1 : best.a1;
        for (int t = 0; t < 16; ++t) {
            index[t] = better ? index_of<Mode::kSix>(six.position[t]) : index[t];
        }
    }
    std::memcpy(out.a0, &best.a0, sizeof out.a0);
    std::memcpy(out.a1, &best.a1, sizeof out.a1);
    for (int t = 0; t < 16; ++t) std::memcpy(out.index[t], &index[t], sizeof out.index[t]);
}

TEXMINT_BC_LANES void fit_batch(const BlockBatch& batch, std::uint8_t cut, LaneAlphas& out) {
    I8 inside;
    for (int l = 0; l < kLanes; ++l) inside[l] = l < batch.count ? batch.inside[l] : 0;
    Alphas px;
    px.cut = cut;
    for (int t = 0; t < 16; ++t) {
        px.value[t] = to_float((load(batch.texel[t]) >> 24) & 0xFF);
        px.weight[t] = to_float((inside >> t) & 1);
        px.above[t] = px.value[t] >= px.cut;
    }
    if (cut == 0) return fit_lanes<false>(px, inside, out);
    fit_lanes<true>(px, inside, out);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TEXMINT_BC_HAVE_AVX2 1
__attribute__((target("avx2"))) void fit_batch_avx2(const BlockBatch& batch, std::uint8_t cut,
                                                    LaneAlphas& out) {
    fit_batch(batch, cut, out);
}
#endif

void fit_batch_plain(const BlockBatch& batch, std::uint8_t cut, LaneAlphas& out) {
    fit_batch(batch, cut, out);
}

void encode_with(void (*fit)(const BlockBatch&, std::uint8_t, LaneAlphas&), const BlockBatch& batch,
                 std::uint8_t cut, std::uint8_t* out, std::size_t stride) {
    assert(batch.count >= 1 && batch.count <= kLanes);
    assert(stride >= 8);
    LaneAlphas fits;
    fit(batch, cut, fits);
    for (int l = 0; l < batch.count; ++l) {
        std::uint8_t* block = out + l * stride;
        block[0] = static_cast<std::uint8_t>(fits.a0[l]);
        block[1] = static_cast<std::uint8_t>(fits.a1[l]);
        std::uint64_t bits = 0;
        for (int t = 15; t >= 0; --t) bits = (bits << 3) | std::uint64_t(fits.index[t][l]);
        for (int i = 0; i < 6; ++i) block[2 + i] = (bits >> (8 * i)) & 0xff;
    }
}

}  // namespace

void encode_alpha_batch(const BlockBatch& batch, std::uint8_t* out, std::size_t stride,
                        std::uint8_t alpha_cut) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return encode_with(fit_batch_avx2, batch, alpha_cut, out, stride);
#endif
    encode_with(fit_batch_plain, batch, alpha_cut, out, stride);
}

namespace plain {
void encode_alpha_batch(const BlockBatch& batch, std::uint8_t* out, std::size_t stride,
                        std::uint8_t alpha_cut) {
    encode_with(fit_batch_plain, batch, alpha_cut, out, stride);
}
}  // namespace plain

}  // namespace texmint::engine::bc
