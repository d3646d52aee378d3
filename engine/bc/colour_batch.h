// The colour half of BC1 and BC3 blocks, eight blocks at a time.
//
// Each block is fitted along its principal axis, refined by least squares for the indices its
// texels take, then by single-level moves of the 5:6:5 endpoints scored on the true error. Every
// step runs in one vector lane per block, so a block's result does not depend on its neighbours
// in the batch, nor on whether the AVX2 or the plain build ran.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_batch.h"

namespace texmint::engine::bc {

enum class ColourMode {
    kFourOnly,    // BC3: the colour block always decodes with four colours
    kBestOfBoth,  // BC1: four colours, or three plus transparent black; texels with alpha below
                  // 128 are transparent and force three colours
};

// Encodes the colour blocks of the batch's `count` lanes: lane l's 8 bytes go to out + l * stride.
// Texels outside a block's `inside` mask neither count nor matter; in BC1 an opaque texel never
// gets the transparent index.
void encode_colour_batch(const BlockBatch& batch, ColourMode mode, std::uint8_t* out,
                         std::size_t stride);

// The plain (SSE2) build, whatever the CPU; the dispatching version above uses AVX2 where the CPU
// has it. Both give identical blocks.
namespace plain {
void encode_colour_batch(const BlockBatch& batch, ColourMode mode, std::uint8_t* out,
                         std::size_t stride);
}  // namespace plain

}  // namespace texmint::engine::bc
