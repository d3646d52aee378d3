// DDS output: the legacy header texconv writes for these formats, and each level's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "bc/bc.h"
#include "image.h"
#include "thread_pool.h"

namespace texmint::engine {

enum class PixelFormat { kBC1, kBC3, kRGBA8, kBGRA8 };

// The format named by a texconv -f value (any letter case): BC1_UNORM, BC3_UNORM,
// R8G8B8A8_UNORM, B8G8R8A8_UNORM.
std::optional<PixelFormat> pixel_format_named(std::string_view name);
// Every name pixel_format_named knows, in table order.
std::vector<std::string_view> pixel_format_names();
std::string_view name_of(PixelFormat format);
bool is_block_compressed(PixelFormat format);

inline constexpr std::size_t kDdsHeaderSize = 128;  // "DDS " and the 124-byte header

// BC1/BC3: FourCC "DXT1"/"DXT5" with the top level's byte size as linear size; 8-bit RGBA/BGRA:
// RGB with alpha masks and the row pitch. Mipmap and complex caps when there is more than one
// level.
std::array<std::uint8_t, kDdsHeaderSize> dds_header(PixelFormat format, std::uint32_t width,
                                                    std::uint32_t height, std::uint32_t levels);

// One level's bytes in the format, into `out` (its buffer reused). Block compression splits the
// block rows among the pool's threads, or runs on the caller without one.
void level_bytes(const Image& level, PixelFormat format, const bc::EncodeSettings& settings,
                 ThreadPool* pool, std::vector<std::uint8_t>& out);

}  // namespace texmint::engine
