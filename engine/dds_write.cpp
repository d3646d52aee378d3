#include "dds_write.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "ascii.h"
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
        if (equal_ignoring_case(name, f.name)) {
            return f.format;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> pixel_format_names() {
    std::vector<std::string_view> names;
    for (const auto& f : kFormats) names.push_back(f.name);
    return names;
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

void level_bytes(const Image& level, PixelFormat format, const bc::EncodeSettings& settings,
                 ThreadPool* pool, std::vector<std::uint8_t>& out) {
    if (!is_block_compressed(format)) {
        out = level.rgba;
        if (format == PixelFormat::kBGRA8) {
            for (std::size_t i = 0; i < out.size(); i += 4) std::swap(out[i], out[i + 2]);
        }
        return;
    }
    const auto block = format == PixelFormat::kBC1 ? bc::BlockFormat::kBC1 : bc::BlockFormat::kBC3;
    out.resize(bc::level_size(level.width, level.height, block));
    // Every block is encoded alone, so the result does not depend on how the rows are shared.
    constexpr std::uint32_t kBlockRowsPerTask = 4;
    const std::uint32_t block_rows = (level.height + 3) / 4;
    const std::uint32_t tasks = (block_rows + kBlockRowsPerTask - 1) / kBlockRowsPerTask;
    const auto work = [&](std::uint32_t task) {
        bc::encode_block_rows(level.rgba, level.width, level.height, block, settings,
                              task * kBlockRowsPerTask,
                              std::min(block_rows, (task + 1) * kBlockRowsPerTask), out.data());
    };
    if (pool) {
        pool->for_each(tasks, work);
    } else {
        for (std::uint32_t task = 0; task < tasks; ++task) work(task);
    }
}

}  // namespace texmint::engine
