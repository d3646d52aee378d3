// Reading the top image of a DDS file: BC1-BC5 (DXT1-5, ATI1/2, BC4/BC5 signed and unsigned),
// BC7 and 8-bit RGBA/BGRA through the DX10 header, and the legacy uncompressed layouts described
// by masks (RGB and RGBA in 8 to 32 bits, luminance with or without alpha, alpha only). Of cube
// maps, arrays and volumes the first image (first face, element or slice) is read.
#pragma once

#include <cstdint>
#include <span>

#include "image.h"
#include "result.h"

namespace texmint::engine {

Result<Image> decode_dds(std::span<const std::uint8_t> file);

}  // namespace texmint::engine
