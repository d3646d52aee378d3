// The pixel formats a texture dictionary holds, as data: the code the game stores, the name
// shown, the bytes of a level, how a DDS file describes the format, and what the engine is
// asked for when a texture must be resampled.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace texmint::ytd {

enum class TextureFormat {
    kDxt1,
    kDxt3,
    kDxt5,
    kAti1,
    kAti2,
    kBc7,
    kA8R8G8B8,
    kX8R8G8B8,
    kA1R5G5B5,
    kA8,
    kA8B8G8R8,
    kL8,
};

// How a DDS file's legacy header names a format: a FourCC, or the bits and masks of its
// pixels (flags: 0x40 RGB, 0x1 with alpha, 0x2 alpha only, 0x20000 luminance).
struct DdsPixelFormat {
    std::uint32_t flags = 0;
    std::uint32_t fourcc = 0;
    std::uint32_t bits = 0;
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

// What the engine is asked to write when a texture of this format is resampled, and which
// byte of its 8-bit RGBA pixels becomes the texture's one byte per pixel (for A8 and L8).
struct EngineTarget {
    std::string_view format;             // a texconv -f name
    std::optional<std::size_t> channel;  // take this byte of each RGBA pixel
};

struct FormatFacts {
    TextureFormat format;
    std::uint32_t code;         // as the texture stores it: a FourCC or a D3D format number
    std::string_view name;      // "DXT5", "A8R8G8B8"
    std::uint32_t block_bytes;  // per 4x4 block; 0 for formats stored pixel by pixel
    std::uint32_t pixel_bytes;  // per pixel, for those
    DdsPixelFormat dds;         // the legacy header's description (unused for BC7)
    std::uint32_t dxgi;         // the DX10 header's format number that means the same
    std::optional<EngineTarget> engine;  // nothing: the engine does not write it
};

std::span<const FormatFacts> texture_formats();
const FormatFacts& facts_of(TextureFormat format);
std::optional<TextureFormat> format_with_code(std::uint32_t code);
std::optional<TextureFormat> format_with_dxgi(std::uint32_t dxgi);
// The format a legacy DDS pixel format describes, when it is one of the table's.
std::optional<TextureFormat> format_of_dds(const DdsPixelFormat& pixel_format);

bool is_block_compressed(TextureFormat format);

// The bytes of one level of `width` x `height` pixels: ceil(w/4)*ceil(h/4) blocks, or w*h pixels.
std::uint64_t level_bytes(TextureFormat format, std::uint32_t width, std::uint32_t height);

// The side of level `level` of a texture whose top level has side `top`: top >> level, never
// below 1.
std::uint32_t level_side(std::uint32_t top, std::uint32_t level);

// The bytes of levels 0 to levels-1 back to back.
std::uint64_t chain_bytes(TextureFormat format, std::uint32_t width, std::uint32_t height,
                          std::uint32_t levels);

// The most levels a texture of this size can have (down to 1x1).
std::uint32_t most_levels(std::uint32_t width, std::uint32_t height);

// The row bytes the texture records: level 0's bytes over its height.
std::uint32_t stride_of(TextureFormat format, std::uint32_t width, std::uint32_t height);

// "DXT1" as the 32-bit number a file stores.
constexpr std::uint32_t fourcc(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

}  // namespace texmint::ytd
