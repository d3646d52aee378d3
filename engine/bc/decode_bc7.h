// BC7 block decoding (all eight modes).
#pragma once

#include <cstdint>

namespace texmint::engine::bc {

// Decodes one 16-byte BC7 block into 16 RGBA texels. A block without a valid mode (first byte 0)
// decodes to zeros in every channel.
void decode_bc7(const std::uint8_t* block, std::uint8_t rgba[64]);

}  // namespace texmint::engine::bc
