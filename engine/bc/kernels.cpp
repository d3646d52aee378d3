#include "kernels.h"

#include <cstring>
#include <limits>

namespace texmint::engine::bc {
namespace {

// Eight-lane vectors (GCC/Clang vector extensions): one register in the AVX2 build, two SSE2
// registers in the plain one. The bodies below are force-inlined into both builds.
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));
#define TEXMINT_BC_KERNEL inline __attribute__((always_inline))

TEXMINT_BC_KERNEL F8 load(const float* p) {
    F8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

TEXMINT_BC_KERNEL void store(float* p, F8 v) {
    std::memcpy(p, &v, sizeof v);
}
TEXMINT_BC_KERNEL void store(std::int32_t* p, I8 v) {
    std::memcpy(p, &v, sizeof v);
}

TEXMINT_BC_KERNEL F8 splat(float x) {
    return F8{} + x;
}

TEXMINT_BC_KERNEL float match_body(const TexelsSoA& px, const PaletteF& pal,
                                   std::uint8_t index[16]) {
    float total = 0.0f;
    for (int half = 0; half < 2; ++half) {
        const F8 r = load(px.r + 8 * half), g = load(px.g + 8 * half), b = load(px.b + 8 * half);
        const F8 w = load(px.weight + 8 * half);
        F8 best = splat(std::numeric_limits<float>::infinity()), best_k = splat(0.0f);
        for (int k = 0; k < pal.entries; ++k) {
            const F8 dr = r - pal.r[k], dg = g - pal.g[k], db = b - pal.b[k];
            const F8 d = (dr * dr + dg * dg + db * db) * w;
            const I8 closer = d < best;
            best = closer ? d : best;
            best_k = closer ? splat(float(k)) : best_k;
        }
        alignas(32) float e[8], k[8];
        store(e, best);
        store(k, best_k);
        for (int t = 0; t < 8; ++t) {
            total += e[t];
            index[8 * half + t] = static_cast<std::uint8_t>(k[t]);
        }
    }
    return total;
}

TEXMINT_BC_KERNEL float error_body(const TexelsSoA& px, const PaletteF& pal) {
    F8 sum = splat(0.0f);
    for (int half = 0; half < 2; ++half) {
        const F8 r = load(px.r + 8 * half), g = load(px.g + 8 * half), b = load(px.b + 8 * half);
        F8 best = splat(std::numeric_limits<float>::infinity());
        for (int k = 0; k < pal.entries; ++k) {
            const F8 dr = r - pal.r[k], dg = g - pal.g[k], db = b - pal.b[k];
            const F8 d = dr * dr + dg * dg + db * db;
            best = d < best ? d : best;
        }
        sum += best * load(px.weight + 8 * half);
    }
    float total = 0.0f;
    for (int i = 0; i < 8; ++i) total += sum[i];
    return total;
}

TEXMINT_BC_KERNEL float ramp_body(const ChannelSoA& px, const float ramp[8],
                                  std::uint8_t index[16]) {
    F8 sum = splat(0.0f);
    for (int half = 0; half < 2; ++half) {
        const F8 v = load(px.value + 8 * half);
        F8 best = splat(std::numeric_limits<float>::infinity()), best_k = splat(0.0f);
        for (int k = 0; k < 8; ++k) {
            const F8 d = (v - ramp[k]) * (v - ramp[k]);
            const I8 closer = d < best;
            best = closer ? d : best;
            best_k = closer ? splat(float(k)) : best_k;
        }
        sum += best * load(px.weight + 8 * half);
        const I8 k = __builtin_convertvector(best_k, I8);
        for (int t = 0; t < 8; ++t) index[8 * half + t] = static_cast<std::uint8_t>(k[t]);
    }
    float total = 0.0f;
    for (int i = 0; i < 8; ++i) total += sum[i];
    return total;
}

// Snaps endpoint values to levels of `bits` bits and widens them back as decoders do.
TEXMINT_BC_KERNEL I8 snap(F8 v, int bits) {
    v = v < 0.0f ? splat(0.0f) : v;
    v = v > 255.0f ? splat(255.0f) : v;
    const float scale = float((1 << bits) - 1) / 255.0f;
    return __builtin_convertvector(v * scale + 0.5f, I8);
}

TEXMINT_BC_KERNEL F8 widen(I8 q, int bits) {
    const I8 x = bits == 5 ? (q << 3) | (q >> 2) : (q << 2) | (q >> 4);
    return __builtin_convertvector(x, F8);
}

TEXMINT_BC_KERNEL void solve_body(const MomentBatch& in, SolvedBatch& out) {
    for (int base = 0; base < in.count; base += 8) {
        const F8 aa = load(in.aa + base), bb = load(in.bb + base), ab = load(in.ab + base);
        const F8 det = aa * bb - ab * ab;
        const I8 solvable = det > 1e-3f;
        const F8 inv = splat(1.0f) / (solvable ? det : splat(1.0f));
        F8 error = splat(0.0f);
        for (int ch = 0; ch < 3; ++ch) {
            const int bits = ch == 1 ? 6 : 5;
            const F8 ax = load(in.ax[ch] + base), bx = load(in.bx[ch] + base);
            const I8 qa = snap((ax * bb - bx * ab) * inv, bits);
            const I8 qb = snap((bx * aa - ax * ab) * inv, bits);
            const F8 xa = widen(qa, bits), xb = widen(qb, bits);
            error += xa * xa * aa + xb * xb * bb + 2.0f * xa * xb * ab - 2.0f * (xa * ax + xb * bx);
            store(out.qa[ch] + base, qa);
            store(out.qb[ch] + base, qb);
        }
        store(out.error + base, solvable ? error : splat(std::numeric_limits<float>::infinity()));
    }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TEXMINT_BC_HAVE_AVX2 1
__attribute__((target("avx2"))) float match_avx2(const TexelsSoA& px, const PaletteF& pal,
                                                 std::uint8_t index[16]) {
    return match_body(px, pal, index);
}
__attribute__((target("avx2"))) float error_avx2(const TexelsSoA& px, const PaletteF& pal) {
    return error_body(px, pal);
}
__attribute__((target("avx2"))) float ramp_avx2(const ChannelSoA& px, const float ramp[8],
                                                std::uint8_t index[16]) {
    return ramp_body(px, ramp, index);
}
__attribute__((target("avx2"))) void solve_avx2(const MomentBatch& in, SolvedBatch& out) {
    solve_body(in, out);
}
#endif

}  // namespace

bool avx2_available() {
#ifdef TEXMINT_BC_HAVE_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

namespace plain {
float match_palette(const TexelsSoA& px, const PaletteF& palette, std::uint8_t index[16]) {
    return match_body(px, palette, index);
}
float palette_error(const TexelsSoA& px, const PaletteF& palette) {
    return error_body(px, palette);
}
float match_ramp(const ChannelSoA& px, const float ramp[8], std::uint8_t index[16]) {
    return ramp_body(px, ramp, index);
}
void solve_batch(const MomentBatch& in, SolvedBatch& out) {
    solve_body(in, out);
}
}  // namespace plain

float match_palette(const TexelsSoA& px, const PaletteF& palette, std::uint8_t index[16]) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return match_avx2(px, palette, index);
#endif
    return match_body(px, palette, index);
}

float palette_error(const TexelsSoA& px, const PaletteF& palette) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return error_avx2(px, palette);
#endif
    return error_body(px, palette);
}

float match_ramp(const ChannelSoA& px, const float ramp[8], std::uint8_t index[16]) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return ramp_avx2(px, ramp, index);
#endif
    return ramp_body(px, ramp, index);
}

void solve_batch(const MomentBatch& in, SolvedBatch& out) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return solve_avx2(in, out);
#endif
    solve_body(in, out);
}

}  // namespace texmint::engine::bc
