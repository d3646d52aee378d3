#include "alpha_batch.h"

#include <cassert>
#include <cstring>
#include <limits>

#include "kernels.h"

namespace texmint::engine::bc {
namespace {

// Eight-lane vectors as in colour_batch.cpp: the same operations, in the same order, as the
// per-block search in alpha_block.cpp, one block per lane.
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));
#define TEXMINT_BC_LANES inline __attribute__((always_inline))

constexpr float kInf = std::numeric_limits<float>::infinity();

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

// The alpha values of the batch and whether each texel counts (weight 1) or not (0).
struct Alphas {
    F8 value[16], weight[16];
};

// A fit in progress per lane: endpoints, the texels' ramp entries and the squared error.
struct AlphaFit {
    I8 a0, a1;
    F8 error;
    I8 index[16];
};

TEXMINT_BC_LANES void keep_where(I8 mask, AlphaFit& best, const AlphaFit& f) {
    best.a0 = mask ? f.a0 : best.a0;
    best.a1 = mask ? f.a1 : best.a1;
    best.error = mask ? f.error : best.error;
    for (int t = 0; t < 16; ++t) best.index[t] = mask ? f.index[t] : best.index[t];
}

// The eight values of the ramp, as unsigned_ramp computes them (whole-number quotients from
// correctly rounded divisions of numbers below 2^11).
TEXMINT_BC_LANES void ramp(I8 a0, I8 a1, F8 r[8]) {
    const I8 eight = a0 > a1;
    const F8 f0 = to_float(a0), f1 = to_float(a1);
    r[0] = f0, r[1] = f1;
    for (int k = 1; k < 7; ++k) {
        const F8 seven = to_float(to_int((float(7 - k) * f0 + float(k) * f1 + 3.0f) / 7.0f));
        F8 six = k == 5 ? splat(0.0f) : splat(255.0f);
        if (k < 5) six = to_float(to_int((float(5 - k) * f0 + float(k) * f1 + 2.0f) / 5.0f));
        r[k + 1] = eight ? seven : six;
    }
}

// Every texel's nearest ramp entry (the first of equals) and the weighted squared error.
TEXMINT_BC_LANES AlphaFit evaluate(const Alphas& px, I8 a0, I8 a1) {
    AlphaFit f{a0, a1, splat(0.0f), {}};
    F8 r[8];
    ramp(a0, a1, r);
    for (int t = 0; t < 16; ++t) {
        F8 best = splat(kInf);
        I8 best_k = splat_int(0);
        for (int k = 0; k < 8; ++k) {
            const F8 d = (px.value[t] - r[k]) * (px.value[t] - r[k]);
            const I8 closer = d < best;
            best = closer ? d : best;
            best_k = closer ? splat_int(k) : best_k;
        }
        f.error += best * px.weight[t];
        f.index[t] = best_k;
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

// Least-squares endpoints for the entries the texels took; lanes where the system is singular,
// or where the endpoints would switch the ramp's mode, keep `from`.
TEXMINT_BC_LANES AlphaFit least_squares(const Alphas& px, const AlphaFit& from, bool eight) {
    F8 aa = {}, bb = {}, ab = {}, ax = {}, bx = {};
    const float steps = eight ? 7.0f : 5.0f;
    for (int t = 0; t < 16; ++t) {
        const I8 k = from.index[t];
        const I8 use = (px.weight[t] != 0.0f) & (eight ? splat_int(-1) : k < 6);
        const F8 kf = to_float(k);
        const F8 pos = k < 2 ? kf : (kf - 1.0f) / steps;
        const F8 s = 1.0f - pos, x = px.value[t];
        aa = use ? aa + s * s : aa, bb = use ? bb + pos * pos : bb, ab = use ? ab + s * pos : ab;
        ax = use ? ax + s * x : ax, bx = use ? bx + pos * x : bx;
    }
    const F8 det = aa * bb - ab * ab;
    const I8 solvable = (det > 0.0f ? det : -det) >= 1e-6f;
    const F8 safe = solvable ? det : splat(1.0f);
    const I8 a0 = round_to_byte((ax * bb - bx * ab) / safe);
    const I8 a1 = round_to_byte((bx * aa - ax * ab) / safe);
    const I8 keeps_mode = eight ? a0 > a1 : a0 <= a1;
    AlphaFit f = evaluate(px, a0, a1);
    AlphaFit out = from;
    keep_where(solvable & keeps_mode, out, f);
    return out;
}

TEXMINT_BC_LANES AlphaFit fit_mode(const Alphas& px, bool eight) {
    I8 lo = splat_int(255), hi = splat_int(0);
    for (int t = 0; t < 16; ++t) {
        const I8 v = to_int(px.value[t]);
        I8 counts = px.weight[t] != 0.0f;
        if (!eight) counts &= (v != 0) & (v != 255);  // served by the exact entries
        lo = counts ? min(lo, v) : lo;
        hi = counts ? max(hi, v) : hi;
    }
    const I8 none = lo > hi;
    lo = none ? splat_int(eight ? 0 : 128) : lo;
    hi = none ? splat_int(eight ? 0 : 128) : hi;
    // One value in eight-value mode is exact at entry 0 and searched no further.
    I8 active = eight ? ~(lo == hi) : splat_int(-1);
    AlphaFit best = eight ? evaluate(px, hi, lo) : evaluate(px, lo, hi);
    for (int iteration = 0; iteration < 2 && any(active); ++iteration) {
        const AlphaFit f = least_squares(px, best, eight);
        active &= f.error < best.error;
        keep_where(active, best, f);
    }
    // The endpoint pairs around the best (one level each way) that keep the mode.
    const I8 search = (eight ? ~(lo == hi) : splat_int(-1)) & (best.error != 0.0f);
    if (!any(search)) return best;
    const I8 c0 = best.a0, c1 = best.a1;
    for (int d0 = -1; d0 <= 1; ++d0) {
        for (int d1 = -1; d1 <= 1; ++d1) {
            const I8 a0 = c0 + d0, a1 = c1 + d1;
            const I8 valid = search & (a0 >= 0) & (a0 <= 255) & (a1 >= 0) & (a1 <= 255) &
                             (eight ? a0 > a1 : a0 <= a1);
            if (!any(valid)) continue;
            const AlphaFit f = evaluate(px, a0, a1);
            keep_where(valid & (f.error < best.error), best, f);
        }
    }
    return best;
}

TEXMINT_BC_LANES I8 load(const std::uint32_t* p) {
    I8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// What the lanes hand to the writer: endpoints and entries per lane.
struct LaneAlphas {
    std::int32_t a0[kLanes], a1[kLanes];
    std::int32_t index[16][kLanes];
};

TEXMINT_BC_LANES void fit_lanes(const BlockBatch& batch, LaneAlphas& out) {
    I8 inside;
    for (int l = 0; l < kLanes; ++l) inside[l] = l < batch.count ? batch.inside[l] : 0;
    Alphas px;
    for (int t = 0; t < 16; ++t) {
        px.value[t] = to_float((load(batch.texel[t]) >> 24) & 0xFF);
        px.weight[t] = to_float((inside >> t) & 1);
    }
    AlphaFit best = fit_mode(px, true);
    const I8 inexact = best.error > 0.0f;
    if (any(inexact)) {
        const AlphaFit six = fit_mode(px, false);
        keep_where(inexact & (six.error < best.error), best, six);
    }
    std::memcpy(out.a0, &best.a0, sizeof out.a0);
    std::memcpy(out.a1, &best.a1, sizeof out.a1);
    for (int t = 0; t < 16; ++t) std::memcpy(out.index[t], &best.index[t], sizeof out.index[t]);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TEXMINT_BC_HAVE_AVX2 1
__attribute__((target("avx2"))) void fit_lanes_avx2(const BlockBatch& batch, LaneAlphas& out) {
    fit_lanes(batch, out);
}
#endif

void fit_lanes_plain(const BlockBatch& batch, LaneAlphas& out) {
    fit_lanes(batch, out);
}

void encode_with(void (*fit)(const BlockBatch&, LaneAlphas&), const BlockBatch& batch,
                 std::uint8_t* out, std::size_t stride) {
    assert(batch.count >= 1 && batch.count <= kLanes);
    assert(stride >= 8);
    LaneAlphas fits;
    fit(batch, fits);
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

void encode_alpha_batch(const BlockBatch& batch, std::uint8_t* out, std::size_t stride) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return encode_with(fit_lanes_avx2, batch, out, stride);
#endif
    encode_with(fit_lanes_plain, batch, out, stride);
}

namespace plain {
void encode_alpha_batch(const BlockBatch& batch, std::uint8_t* out, std::size_t stride) {
    encode_with(fit_lanes_plain, batch, out, stride);
}
}  // namespace plain

}  // namespace texmint::engine::bc
