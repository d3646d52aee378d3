// The texels of a DDS file's levels decoded to 8-bit RGBA as the engine decodes them: BC1
// blocks (a three-colour block's fourth entry clear black), BC2 and BC3 (DXT2 and DXT4 taken
// out of their premultiplied form), BC4 into red and BC5 into red and green (blue 0, alpha
// 255; signed values of -1 to 1 spread over 0 to 255), BC7, and uncompressed texels with
// channel masks (an absent colour channel reads 0, an absent alpha 255, luminance stands for
// all three colours).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "intake/dds_layout.h"
#include "intake/pixel_stats.h"

namespace texmint::intake {

using DdsTexel = std::array<std::uint8_t, 4>;  // R, G, B, A

// The 16 texels (row-major) of one block of a block format, as stored (DXT2 and DXT4
// premultiplied).
std::array<DdsTexel, 16> decode_dds_block(const DdsLayout& layout, const std::uint8_t* block);

// One uncompressed texel from its value (the texel's bytes read little-endian).
DdsTexel decode_masked_texel(const DdsLayout& layout, std::uint32_t value);

// Colour back out of its premultiplied form, for DXT2 and DXT4.
void unpremultiply(DecodedImage& image);

// A whole level of width x height texels from its bytes, which hold at least
// dds_level_bytes(layout, width, height).
DecodedImage decode_dds_level(const DdsLayout& layout, std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> bytes);

// The bytes of one level: whole 4x4 blocks, or the texels' bytes.
std::uint64_t dds_level_bytes(const DdsLayout& layout, std::uint32_t width, std::uint32_t height);

}  // namespace texmint::intake
