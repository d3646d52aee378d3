// The colour half of BC1 and BC3 blocks.
#pragma once

#include <cstdint>

#include "colour_batch.h"

namespace texmint::engine::bc {

// Encodes the colour block (8 bytes) of 16 RGBA texels. `fit_mask` marks the texels whose colour
// counts; `transparent_mask` (BC1 only) marks texels that must decode transparent, which forces a
// three-colour block. Texels in neither mask get an arbitrary index.
void encode_colour_block(const std::uint8_t rgba[64], std::uint16_t fit_mask,
                         std::uint16_t transparent_mask, ColourMode mode, std::uint8_t out[8]);

}  // namespace texmint::engine::bc
