#include "dds_write.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>

#include "bc/bc.h"

namespace texmint::engine {
namespace {

constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8,
                        kPixelFormat = 0x1000, kMipMapCount = 0x20000, kLinearSize = 0x80000;
constexpr std::uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr std::uint32_t kFourCC = 0x4, kRgb = 0x40, kAlphaPixels = 0x1;

struct FormatInfo {
    PixelFormat format;
    std::string_view name;
    const char* fourcc;                  // nullptr for uncompressed
    std::array<std::uint32_t, 4> masks;  // R, G, B, A
};
constexpr std::array<FormatInfo, 4> kFormats = {{
    {PixelFormat::kBC1, "BC1_UNORM", "DXT1", {}},
    {PixelFormat::kBC3, "BC3_UNORM", "DXT5", {}},
    {PixelFormat::kRGBA8, "R8G8B8A8_UNORM", nullptr, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
    {PixelFormat::kBGRA8, "B8G8R8A8_UNORM", nullptr, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
}};

const FormatInfo& info_of(PixelFormat format) {
    return *std::find_if(kFormats.begin(), kFormats.end(),
                         [&](const FormatInfo& f) { return f.format == format; });
}

void put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t top_level_size(PixelFormat format, std::uint32_t width, std::uint32_t height) {
    if (!is_block_compressed(format)) return width * 4;  // the row pitch
    const std::uint32_t block = format == PixelFormat::kBC1 ? 8 : 16;
    return ((width + 3) / 4) * ((height + 3) / 4) * block;
}

}  // namespace

std::optional<PixelFormat> pixel_format_named(std::string_view name) {
    for (const auto& f : kFormats) {
        if (std::equal(name.begin(), name.end(), f.name.begin(), f.name.end(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            })) {
            return f.format;
        }
    }
    return std::nullopt;
}

std::string_view name_of(PixelFormat format) {
    return info_of(format).name;
}

bool is_block_compressed(PixelFormat format) {
    return format == PixelFormat::kBC1 || format == PixelFormat::kBC3;
}

std::array<std::uint8_t, kDdsHeaderSize> dds_header(PixelFormat format, std::uint32_t width,
                                                    std::uint32_t height, std::uint32_t levels) {
    assert(levels >= 1);
    const FormatInfo& info = info_of(format);
    const bool compressed = info.fourcc != nullptr;
    std::array<std::uint8_t, kDdsHeaderSize> h{};
    std::memcpy(h.data(), "DDS ", 4);
    put32(&h[4], 124);
    put32(&h[8], kCaps | kHeight | kWidth | kPixelFormat | kMipMapCount |
                     (compressed ? kLinearSize : kPitch));
    put32(&h[12], height);
    put32(&h[16], width);
    put32(&h[20], top_level_size(format, width, height));
    put32(&h[28], levels);
    put32(&h[76], 32);
    if (compressed) {
        put32(&h[80], kFourCC);
        std::memcpy(&h[84], info.fourcc, 4);
    } else {
        put32(&h[80], kRgb | kAlphaPixels);
        put32(&h[88], 32);
        for (int c = 0; c < 4; ++c) put32(&h[92 + 4 * c], info.masks[c]);
    }
    put32(&h[108], kCapsTexture | (levels > 1 ? kCapsComplex | kCapsMipMap : 0));
    return h;
}

std::vector<std::uint8_t> level_bytes(const Image& level, PixelFormat format, unsigned threads) {
    switch (format) {
        case PixelFormat::kBC1:
            return bc::encode_level(level.rgba, level.width, level.height, bc::BlockFormat::kBC1,
                                    threads);
        case PixelFormat::kBC3:
            return bc::encode_level(level.rgba, level.width, level.height, bc::BlockFormat::kBC3,
                                    threads);
        case PixelFormat::kRGBA8:
            return level.rgba;
        case PixelFormat::kBGRA8: {
            std::vector<std::uint8_t> bytes = level.rgba;
            for (std::size_t i = 0; i < bytes.size(); i += 4) std::swap(bytes[i], bytes[i + 2]);
            return bytes;
        }
    }
    return {};
}

}  // namespace texmint::engine
