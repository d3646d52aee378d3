// Windows bitmaps: 1, 4 and 8 bits with a palette, 16, 24 and 32 bits, with the core, info and
// v4/v5 headers and colour masks (BI_RGB, BI_BITFIELDS, BI_ALPHABITFIELDS), run-length encoded
// 4- and 8-bit bitmaps (BI_RLE4, BI_RLE8); rows bottom-up or top-down. Embedded JPEG/PNG bitmaps
// are refused with a message.
#pragma once

#include <cstdint>
#include <span>

#include "image.h"
#include "result.h"

namespace texmint::engine {

// A 32-bit bitmap without an alpha mask carries alpha in its fourth byte when any of those bytes
// is non-zero; all zero means an opaque image.
Result<Image> decode_bmp(std::span<const std::uint8_t> file);

}  // namespace texmint::engine
