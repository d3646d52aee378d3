#include "ytd/texture_format.h"

#include <algorithm>
#include <array>
#include <bit>

namespace texmint::ytd {
namespace {

constexpr std::uint32_t kFourCcFlag = 0x4;
constexpr std::uint32_t kRgb = 0x40, kWithAlpha = 0x1, kAlphaOnly = 0x2, kLuminance = 0x20000;

using T = TextureFormat;

// BC7 has no legacy description: it is written with a DX10 header (DXGI 98).
const std::array<FormatFacts, 12> kFormats{{
    {T::kDxt1,
     fourcc("DXT1"),
     "DXT1",
     8,
     0,
     {kFourCcFlag, fourcc("DXT1")},
     71,
     EngineTarget{"BC1_UNORM", std::nullopt}},
    {T::kDxt3, fourcc("DXT3"), "DXT3", 16, 0, {kFourCcFlag, fourcc("DXT3")}, 74, std::nullopt},
    {T::kDxt5,
     fourcc("DXT5"),
     "DXT5",
     16,
     0,
     {kFourCcFlag, fourcc("DXT5")},
     77,
     EngineTarget{"BC3_UNORM", std::nullopt}},
    {T::kAti1, fourcc("ATI1"), "ATI1", 8, 0, {kFourCcFlag, fourcc("ATI1")}, 80, std::nullopt},
    {T::kAti2, fourcc("ATI2"), "ATI2", 16, 0, {kFourCcFlag, fourcc("ATI2")}, 83, std::nullopt},
    {T::kBc7, fourcc("BC7 "), "BC7", 16, 0, {kFourCcFlag, fourcc("DX10")}, 98, std::nullopt},
    {T::kA8R8G8B8,
     21,
     "A8R8G8B8",
     0,
     4,
     {kRgb | kWithAlpha, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
     87,
     EngineTarget{"B8G8R8A8_UNORM", std::nullopt}},
    {T::kX8R8G8B8,
     22,
     "X8R8G8B8",
     0,
     4,
     {kRgb, 0, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0},
     88,
     EngineTarget{"B8G8R8A8_UNORM", std::nullopt}},
    {T::kA1R5G5B5,
     25,
     "A1R5G5B5",
     0,
     2,
     {kRgb | kWithAlpha, 0, 16, 0x7c00, 0x03e0, 0x001f, 0x8000},
     86,
     std::nullopt},
    {T::kA8,
     28,
     "A8",
     0,
     1,
     {kAlphaOnly, 0, 8, 0, 0, 0, 0xff},
     65,
     EngineTarget{"R8G8B8A8_UNORM", 3}},
    {T::kA8B8G8R8,
     32,
     "A8B8G8R8",
     0,
     4,
     {kRgb | kWithAlpha, 0, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000},
     28,
     EngineTarget{"R8G8B8A8_UNORM", std::nullopt}},
    {T::kL8,
     50,
     "L8",
     0,
     1,
     {kLuminance, 0, 8, 0xff, 0, 0, 0},
     0,
     EngineTarget{"R8G8B8A8_UNORM", 0}},
}};

// Other FourCCs writers use for the same block formats.
constexpr std::array<std::pair<std::uint32_t, TextureFormat>, 2> kFourCcAliases{{
    {fourcc("BC4U"), T::kAti1},
    {fourcc("BC5U"), T::kAti2},
}};

}  // namespace

std::span<const FormatFacts> texture_formats() {
    return kFormats;
}

const FormatFacts& facts_of(TextureFormat format) {
    return kFormats[static_cast<std::size_t>(format)];
}

std::optional<TextureFormat> format_with_code(std::uint32_t code) {
    for (const FormatFacts& facts : kFormats) {
        if (facts.code == code) return facts.format;
    }
    return std::nullopt;
}

std::optional<TextureFormat> format_with_dxgi(std::uint32_t dxgi) {
    for (const FormatFacts& facts : kFormats) {
        if (facts.dxgi != 0 && facts.dxgi == dxgi) return facts.format;
    }
    return std::nullopt;
}

std::optional<TextureFormat> format_of_dds(const DdsPixelFormat& pf) {
    if (pf.flags & kFourCcFlag) {
        for (const FormatFacts& facts : kFormats) {
            if (facts.format != T::kBc7 && facts.dds.fourcc == pf.fourcc) return facts.format;
        }
        for (const auto& [code, format] : kFourCcAliases) {
            if (code == pf.fourcc) return format;
        }
        // Some writers store a D3D format number in place of a FourCC.
        if (const auto format = format_with_code(pf.fourcc);
            format && !is_block_compressed(*format)) {
            return format;
        }
        return std::nullopt;
    }
    for (const FormatFacts& facts : kFormats) {
        const DdsPixelFormat& d = facts.dds;
        if (d.fourcc != 0 || d.bits != pf.bits) continue;
        const std::uint32_t kind = pf.flags & (kRgb | kAlphaOnly | kLuminance);
        if (kind != (d.flags & (kRgb | kAlphaOnly | kLuminance))) continue;
        const bool with_alpha = (pf.flags & (kWithAlpha | kAlphaOnly)) != 0 && pf.alpha != 0;
        const std::uint32_t alpha = with_alpha ? pf.alpha : 0;
        if (d.red == pf.red && d.green == pf.green && d.blue == pf.blue && d.alpha == alpha) {
            return facts.format;
        }
    }
    return std::nullopt;
}

bool is_block_compressed(TextureFormat format) {
    return facts_of(format).block_bytes != 0;
}

std::uint64_t level_bytes(TextureFormat format, std::uint32_t width, std::uint32_t height) {
    const FormatFacts& facts = facts_of(format);
    if (facts.block_bytes != 0) {
        return std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * facts.block_bytes;
    }
    return std::uint64_t{width} * height * facts.pixel_bytes;
}

std::uint32_t level_side(std::uint32_t top, std::uint32_t level) {
    return level >= 32 ? 1 : std::max(1u, top >> level);
}

std::uint64_t chain_bytes(TextureFormat format, std::uint32_t width, std::uint32_t height,
                          std::uint32_t levels) {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < levels; ++i) {
        total += level_bytes(format, level_side(width, i), level_side(height, i));
    }
    return total;
}

std::uint32_t most_levels(std::uint32_t width, std::uint32_t height) {
    return std::bit_width(std::max({width, height, 1u}));
}

std::uint32_t stride_of(TextureFormat format, std::uint32_t width, std::uint32_t height) {
    if (height == 0) return 0;
    return static_cast<std::uint32_t>(level_bytes(format, width, height) / height);
}

}  // namespace texmint::ytd
