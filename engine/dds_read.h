// Reading the top image of a DDS file: BC1-BC5 (DXT1-5, ATI1/2, BC4/BC5 signed and unsigned),
// BC7 and 8-bit RGBA/BGRA through the DX10 header, and the legacy uncompressed layouts described
// by masks (RGB and RGBA in 8 to 32 bits, luminance with or without alpha, alpha only). Cube
// maps, arrays and volumes are refused (FiveM takes 2D textures here), never cut to their first
// face, element or slice.
#pragma once

#include <cstdint>
#include <span>

#include "image.h"
#include "result.h"

namespace texmint::engine {

Result<Image> decode_dds(std::span<const std::uint8_t> file);

}  // namespace texmint::engine
