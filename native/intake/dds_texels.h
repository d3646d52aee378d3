// The top level of a DDS file decoded to RGBA as the engine decodes it, for the pixel
// statistics: BC1 blocks (their transparent texels clear black), BC2 and BC3 blocks (DXT2 and
// DXT4 taken out of their premultiplied form), and uncompressed texels with channel masks (an
// absent colour channel reads 0, an absent alpha 255, luminance stands for all three colours).
#pragma once

#include <cstdint>
#include <optional>

#include "intake/pixel_reader.h"
#include "intake/pixel_stats.h"

namespace texmint::intake {

// `reader` stands at the file's start. Nothing for formats only the engine decodes (BC4, BC5,
// BC7), for files the engine would not read, and for images of more than `most_texels` texels.
std::optional<DecodedImage> dds_top_texels(PixelReader& reader, std::uint64_t most_texels);

}  // namespace texmint::intake
