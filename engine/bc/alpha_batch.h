// The alpha half of BC3 blocks, eight blocks at a time: the search of encode_alpha_block (both
// ramp modes, least-squares refits, the neighbouring endpoint pairs) run in one vector lane per
// block, giving the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_batch.h"

namespace texmint::engine::bc {

// Encodes the alpha of the batch's `count` lanes: lane l's 8 bytes go to out + l * stride. Texels
// outside a block's `inside` mask do not count.
void encode_alpha_batch(const BlockBatch& batch, std::uint8_t* out, std::size_t stride);

// The plain (SSE2) build, whatever the CPU; the version above uses AVX2 where the CPU has it.
namespace plain {
void encode_alpha_batch(const BlockBatch& batch, std::uint8_t* out, std::size_t stride);
}  // namespace plain

}  // namespace texmint::engine::bc
