// Truevision TGA: true-colour (15/16/24/32 bits), grey (8 bits, 16 with alpha) and colour-mapped
// images, raw or run-length encoded, with any origin corner.
#pragma once

#include <cstdint>
#include <span>

#include "image.h"
#include "result.h"

namespace texmint::engine {

// A 32-bit (or 16-bit with an alpha bit) image whose alpha is zero everywhere is read as opaque:
// many tools write an unused, zeroed alpha byte.
Result<Image> decode_tga(std::span<const std::uint8_t> file);

}  // namespace texmint::engine
