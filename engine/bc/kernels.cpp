#include "kernels.h"

#include <cassert>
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

// The sum of the lanes, for lanes holding whole numbers whose sums stay far inside float's exact
// range: any order of additions gives the same value.
TEXMINT_BC_KERNEL float exact_total(F8 v) {
    v += __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v += __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v += __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    return v[0];
}

// Squared distances between whole-number colours are whole numbers, so the total is exact.
TEXMINT_BC_KERNEL float match_body(const TexelsSoA& px, const PaletteF& pal,
                                   std::uint8_t index[16]) {
    F8 sum = splat(0.0f);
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
        sum += best;
        const I8 k = __builtin_convertvector(best_k, I8);
        for (int t = 0; t < 8; ++t) index[8 * half + t] = static_cast<std::uint8_t>(k[t]);
    }
    return exact_total(sum);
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
    return exact_total(sum);
}

TEXMINT_BC_KERNEL const float* channel_of(const TexelsSoA& px, int ch) {
    return ch == 0 ? px.r : ch == 1 ? px.g : px.b;
}

TEXMINT_BC_KERNEL void distances_body(const TexelsSoA& px, int ch, const float entry[4],
                                      ChannelDistances& dist) {
    const float* x = channel_of(px, ch);
    for (int half = 0; half < 2; ++half) {
        const F8 v = load(x + 8 * half);
        for (int k = 0; k < 4; ++k) {
            const F8 d = v - entry[k];
            store(dist.d[ch][k] + 8 * half, d * d);
        }
    }
}

// Distances are whole numbers and their sums stay far inside float's exact range, so adding the
// channels in another order than `error_body` gives the same values.
template <int kEntries>
TEXMINT_BC_KERNEL void errors_with(const TexelsSoA& px, const ChannelDistances& dist, int ch,
                                   const float entry[2][4], float error[2]) {
    const float* x = channel_of(px, ch);
    const int o1 = ch == 0 ? 1 : 0, o2 = ch == 2 ? 1 : 2;
    F8 sum[2] = {splat(0.0f), splat(0.0f)};
    for (int half = 0; half < 2; ++half) {
        const F8 v = load(x + 8 * half), w = load(px.weight + 8 * half);
        F8 other[kEntries];
        for (int k = 0; k < kEntries; ++k)
            other[k] = load(dist.d[o1][k] + 8 * half) + load(dist.d[o2][k] + 8 * half);
        for (int c = 0; c < 2; ++c) {
            F8 best = splat(std::numeric_limits<float>::infinity());
            for (int k = 0; k < kEntries; ++k) {
                const F8 d = v - entry[c][k];
                const F8 e = other[k] + d * d;
                best = e < best ? e : best;
            }
            sum[c] += best * w;
        }
    }
    for (int c = 0; c < 2; ++c) error[c] = exact_total(sum[c]);
}

TEXMINT_BC_KERNEL void errors_with_body(const TexelsSoA& px, const ChannelDistances& dist, int ch,
                                        const float entry[2][4], int entries, float error[2]) {
    if (entries == 4) return errors_with<4>(px, dist, ch, entry, error);
    errors_with<3>(px, dist, ch, entry, error);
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
__attribute__((target("avx2"))) void solve_avx2(const MomentBatch& in, SolvedBatch& out) {
    solve_body(in, out);
}
__attribute__((target("avx2"))) void distances_avx2(const TexelsSoA& px, int ch,
                                                    const float entry[4], ChannelDistances& dist) {
    distances_body(px, ch, entry, dist);
}
__attribute__((target("avx2"))) void errors_with_avx2(const TexelsSoA& px,
                                                      const ChannelDistances& dist, int ch,
                                                      const float entry[2][4], int entries,
                                                      float error[2]) {
    errors_with_body(px, dist, ch, entry, entries, error);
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
void solve_batch(const MomentBatch& in, SolvedBatch& out) {
    solve_body(in, out);
}
void channel_distances(const TexelsSoA& px, int ch, const float entry[4], ChannelDistances& dist) {
    distances_body(px, ch, entry, dist);
}
void errors_with_channel(const TexelsSoA& px, const ChannelDistances& dist, int ch,
                         const float entry[2][4], int entries, float error[2]) {
    errors_with_body(px, dist, ch, entry, entries, error);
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

void solve_batch(const MomentBatch& in, SolvedBatch& out) {
    assert(in.count >= 0 && in.count <= 16);
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return solve_avx2(in, out);
#endif
    solve_body(in, out);
}

void channel_distances(const TexelsSoA& px, int ch, const float entry[4], ChannelDistances& dist) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return distances_avx2(px, ch, entry, dist);
#endif
    distances_body(px, ch, entry, dist);
}

void errors_with_channel(const TexelsSoA& px, const ChannelDistances& dist, int ch,
                         const float entry[2][4], int entries, float error[2]) {
#ifdef TEXMINT_BC_HAVE_AVX2
    if (avx2_available()) return errors_with_avx2(px, dist, ch, entry, entries, error);
#endif
    errors_with_body(px, dist, ch, entry, entries, error);
}

}  // namespace texmint::engine::bc
