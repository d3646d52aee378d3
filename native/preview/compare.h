// compare_textures and `texmint compare`: how near each level of a DDS result comes to its
// source. Every level is compared with the source averaged down to that level's size (colour in
// linear light and weighted by alpha, alpha as it is): PSNR of the colour (texels that are fully
// clear do not count) and, for a result with an alpha channel (DXT5, RGBA), of the alpha. On
// request each level is also rendered to a PNG by the engine, through the preview cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cancel.h"
#include "platform/result.h"

namespace texmint::preview {

// Figures at or above this stand for "identical".
inline constexpr double kIdenticalPsnr = 100.0;

struct LevelComparison {
    std::uint32_t level = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<double> colour_psnr;  // nothing when every texel is fully clear
    std::optional<double> alpha_psnr;   // nothing for a result without alpha (DXT1)
    std::optional<std::string> image;   // the level's PNG, when renderings were asked for
};

struct Comparison {
    std::string source;
    std::string result;
    std::string format;  // "DXT1", "DXT5" or "RGBA"
    std::uint32_t source_width = 0;
    std::uint32_t source_height = 0;
    std::vector<LevelComparison> levels;
};

// Compares `result` (a DDS file) with `source` (PNG, JPEG, TGA, BMP or DDS); with `render`, each
// level's PNG is made too (the engine located then; `cancel`, when raised, ends its runs).
// Fails with the user's words.
Result<Comparison> compare_textures(const std::string& source, const std::string& result,
                                    bool render, const platform::CancelSource* cancel = nullptr);

}  // namespace texmint::preview
