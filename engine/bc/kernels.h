// The encoder's two hot loops, with an AVX2 build picked at run time where the CPU has it:
// matching texels to a palette, and solving a batch of least-squares endpoint fits.
#pragma once

#include <cstdint>

namespace texmint::engine::bc {

// A block's texels, one array per channel. Texels that are not fitted have weight 0.
struct TexelsSoA {
    alignas(32) float r[16], g[16], b[16], weight[16];
};

struct PaletteF {
    float r[4], g[4], b[4];
    int entries;  // 3 or 4
};

// Gives every texel its nearest palette entry and returns the weighted squared error.
float match_palette(const TexelsSoA& px, const PaletteF& palette, std::uint8_t index[16]);
// The same error without the indices.
float palette_error(const TexelsSoA& px, const PaletteF& palette);

// One channel of a block (BC3 alpha): values and weights (0 for texels that do not count).
struct ChannelSoA {
    alignas(32) float value[16], weight[16];
};

// Gives every texel its nearest of the eight ramp values; returns the weighted squared error.
float match_ramp(const ChannelSoA& px, const float ramp[8], std::uint8_t index[16]);

// Up to 16 candidate splits, each described by the moments of its least-squares problem
// x_i ≈ α_i a + β_i b: aa = Σwα², bb = Σwβ², ab = Σwαβ, ax = Σwαx, bx = Σwβx per channel.
struct MomentBatch {
    alignas(32) float aa[16], bb[16], ab[16], ax[3][16], bx[3][16];
    int count = 0;
};

// Per candidate: the endpoints snapped to the 5:6:5 grid and their squared error (up to a
// constant shared by all splits of one colour set); infinite for degenerate splits.
struct SolvedBatch {
    alignas(32) float error[16];
    alignas(32) std::int32_t qa[3][16], qb[3][16];
};

void solve_batch(const MomentBatch& in, SolvedBatch& out);

// The plain (SSE2) builds of the kernels above, whatever the CPU; the dispatching versions use
// AVX2 where `avx2_available()`. Both give identical results.
namespace plain {
float match_palette(const TexelsSoA& px, const PaletteF& palette, std::uint8_t index[16]);
float palette_error(const TexelsSoA& px, const PaletteF& palette);
float match_ramp(const ChannelSoA& px, const float ramp[8], std::uint8_t index[16]);
void solve_batch(const MomentBatch& in, SolvedBatch& out);
}  // namespace plain

bool avx2_available();

}  // namespace texmint::engine::bc
