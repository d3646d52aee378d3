// The levels of a DDS file as this program writes them (DXT1 and DXT5, the legacy header or the
// DX10 one with BC1/BC3, and uncompressed 32-bit RGBA): where each level's bytes lie, each level
// decoded to RGBA, and a level alone as a DDS file of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "intake/pixel_stats.h"
#include "platform/result.h"

namespace texmint::preview {

enum class LevelFormat { kBC1, kBC3, kRGBA8 };

struct DdsLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t offset = 0;  // of its bytes in the file
    std::size_t size = 0;
};

struct DdsLevels {
    LevelFormat format = LevelFormat::kBC1;
    std::vector<DdsLevel> levels;
    std::vector<std::uint8_t> bytes;  // the whole file
};

// "DXT1", "DXT5" or "RGBA".
std::string format_name(LevelFormat format);

// Reads the file; fails with the user's words when it is not such a DDS file or is cut short.
Result<DdsLevels> read_dds_levels(const std::filesystem::path& path);

// Level `index` decoded to RGBA (BC1's transparent texels as clear black).
intake::DecodedImage decode_level(const DdsLevels& dds, std::size_t index);

// Level `index` alone: a DDS file with the legacy header and one level.
std::vector<std::uint8_t> single_level_file(const DdsLevels& dds, std::size_t index);

}  // namespace texmint::preview
