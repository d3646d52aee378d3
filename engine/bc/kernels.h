// The encoder's hot loops, with an AVX2 build picked at run time where the CPU has it: matching
// texels to a palette, scoring endpoint moves one channel at a time, and solving a batch of
// least-squares endpoint fits.
#pragma once

#include <cstdint>

namespace texmint::engine::bc {

// A block's texels, one array per channel. Fitted texels have weight 1, the others weight 0.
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

// Squared distances of every texel to every palette entry, one channel at a time (unweighted).
// The endpoint hill climb moves one channel of one endpoint, which changes that channel's
// palette values only, so it recomputes one channel and reuses the other two.
struct ChannelDistances {
    alignas(32) float d[3][4][16];  // [channel][entry][texel]
};

// Fills channel `ch` (0 red, 1 green, 2 blue) of `dist` for the palette values `entry`.
void channel_distances(const TexelsSoA& px, int ch, const float entry[4], ChannelDistances& dist);
// For two candidate palettes, the weighted error `palette_error` gives when channel `ch` takes
// the values `entry[c]` and the other channels are those in `dist`. `entries`: 3 or 4.
void errors_with_channel(const TexelsSoA& px, const ChannelDistances& dist, int ch,
                         const float entry[2][4], int entries, float error[2]);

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
void solve_batch(const MomentBatch& in, SolvedBatch& out);
void channel_distances(const TexelsSoA& px, int ch, const float entry[4], ChannelDistances& dist);
void errors_with_channel(const TexelsSoA& px, const ChannelDistances& dist, int ch,
                         const float entry[2][4], int entries, float error[2]);
}  // namespace plain

bool avx2_available();

}  // namespace texmint::engine::bc
