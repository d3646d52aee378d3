// The top level of a DDS file decoded to RGBA as the engine decodes it (dds_blocks.h), for the
// pixel statistics: BC1, BC2 and BC3 blocks and uncompressed texels with channel masks.
#pragma once

#include <cstdint>
#include <optional>

#include "intake/pixel_reader.h"
#include "intake/pixel_stats.h"

namespace texmint::intake {

// `reader` stands at the file's start. Nothing for BC4, BC5 and BC7 (the statistics do not take
// them), for files the engine would not read, and for images of more than `most_texels` texels.
std::optional<DecodedImage> dds_top_texels(PixelReader& reader, std::uint64_t most_texels);

}  // namespace texmint::intake
