// The interpolated alpha half of BC3 blocks, eight blocks at a time, one vector lane per block: a
// block's result does not depend on its neighbours in the batch, nor on whether the AVX2 or the
// plain build ran.
//
// Each block gets the better of its two kinds: eight values between endpoints at the ends of its
// alpha span, and (for blocks that hold 0 or 255 beside other values) six values between the ends
// of the other values plus the exact 0 and 255; each refitted once by least squares for the
// positions its texels took. Texels are matched to the ramp by its midpoints, without searching
// every entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_batch.h"

namespace texmint::engine::bc {

// Encodes the alpha of the batch's `count` lanes: lane l's 8 bytes go to out + l * stride. Texels
// outside a block's `inside` mask do not count. With an `alpha_cut` above 0, a texel at or above
// it decodes at or above it and one below stays below, wherever the block's endpoints allow (and
// they are chosen so that they do: the six-value kind always can).
void encode_alpha_batch(const BlockBatch& batch, std::uint8_t* out, std::size_t stride,
                        std::uint8_t alpha_cut = 0);

// The plain (SSE2) build, whatever the CPU; the version above uses AVX2 where the CPU has it.
namespace plain {
void encode_alpha_batch(const BlockBatch& batch, std::uint8_t* out, std::size_t stride,
                        std::uint8_t alpha_cut = 0);
}  // namespace plain

}  // namespace texmint::engine::bc
