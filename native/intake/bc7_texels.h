// BC7 blocks decoded to their 16 RGBA texels, every mode.
#pragma once

#include <array>
#include <cstdint>

namespace texmint::intake {

// The texels of one 16-byte block, row-major. Modes 0 to 3 are opaque; the reserved mode
// decodes to transparent black.
std::array<std::array<std::uint8_t, 4>, 16> decode_bc7_block(const std::uint8_t* block);

}  // namespace texmint::intake
