// The levels of a 2D DDS file in any format the comparison reads (dds_format.h), through the
// legacy header or the DX10 one: where each level's bytes lie, and each level decoded to RGBA
// as the comparison shows and measures it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "intake/pixel_stats.h"
#include "platform/result.h"
#include "preview/dds_format.h"

namespace texmint::preview {

struct DdsLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t offset = 0;  // of its bytes in the file
    std::size_t size = 0;
};

struct DdsLevels {
    DdsFormat format;
    std::vector<DdsLevel> levels;     // as many as its header says (one without a mip count)
    std::vector<std::uint8_t> bytes;  // the whole file
};

// Whether the file begins as a DDS file does ("DDS ").
bool starts_as_dds(const std::filesystem::path& path);

// Reads the file; fails with the user's words, naming the file as `subject` ("The result"):
// not found, not a DDS file, a cube map, volume or array, a format it does not read (named),
// too large, or cut short.
Result<DdsLevels> read_dds_levels(const std::filesystem::path& path, std::string_view subject);

// Level `index` decoded to RGBA: one-channel formats (ATI1/BC4, R8) as grey, two-channel ones
// (ATI2/BC5, R8G8) with blue made from red and green as a normal map's z, A8 as black with its
// alpha.
intake::DecodedImage decode_level(const DdsLevels& dds, std::size_t index);

}  // namespace texmint::preview
