// The interpolated alpha half of BC3 blocks.
#pragma once

#include <cstdint>

namespace texmint::engine::bc {

// Encodes the alpha of the texels in `mask` (byte 3 of each RGBA texel) into an 8-byte block. Both
// block modes are tried (six interpolated values, or four plus exact 0 and 255); the better wins.
void encode_alpha_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[8]);

}  // namespace texmint::engine::bc
