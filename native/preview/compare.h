// compare_textures and `texmint compare`: how near each level of a DDS result comes to its
// source. Every level is compared with the source averaged down to that level's size: PSNR of
// the colour and, for a result with an alpha channel (DXT3, DXT5, BC7, A8R8G8B8, A8...), of the
// alpha as it is. What "colour" is depends on the result's channels (dds_format.h): red, green
// and blue averaged in linear light and weighted by alpha (texels that are fully clear do not
// count); for one-channel formats that channel as grey against the source's luminance (in
// linear light, weighted alike); for two-channel formats red and green as a normal map's x and
// y against the source's vectors averaged (every texel alike), at the length of the vectors
// averaged; none for A8. On request each level is also written as a PNG, as it is decoded for
// the comparison, through the preview cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cancel.h"
#include "platform/result.h"
#include "preview/dds_format.h"

namespace texmint::preview {

// Figures at or above this stand for "identical".
inline constexpr double kIdenticalPsnr = 100.0;

struct LevelComparison {
    std::uint32_t level = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<double> colour_psnr;  // nothing without colour (A8) or every texel fully clear
    std::optional<double> alpha_psnr;   // nothing for a result without alpha (DXT1, ATI2...)
    std::optional<std::string> image;   // the level's PNG, when renderings were asked for
};

struct Comparison {
    std::string source;
    std::string result;
    std::string format;  // "DXT1", "DXT5", "RGBA", "BC7", "ATI2", "A8R8G8B8", "L8"...
    ColourChannels colour = ColourChannels::kRgb;  // what colour_psnr measures
    std::uint32_t source_width = 0;
    std::uint32_t source_height = 0;
    std::vector<LevelComparison> levels;
};

// Compares `result` (a DDS file) with `source` (PNG, JPEG, TGA, BMP or DDS); with `render`, each
// level's PNG is made too (`cancel`, when raised, stops before the next one). Fails with the
// user's words.
Result<Comparison> compare_textures(const std::string& source, const std::string& result,
                                    bool render, const platform::CancelSource* cancel = nullptr);

}  // namespace texmint::preview
