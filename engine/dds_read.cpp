#include "dds_read.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <string>

#include "bc/bc.h"
#include "bytes.h"

namespace texmint::engine {
namespace {

using bc::BlockCodec;

constexpr std::size_t kLegacyDataOffset = 4 + 124;
constexpr std::size_t kDx10DataOffset = kLegacyDataOffset + 20;
constexpr std::uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40,
                        kLuminance = 0x20000, kBumpDuDv = 0x80000;

constexpr std::uint32_t fourcc(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

Error dds_error(const std::string& why) {
    return make_error("bad DDS: " + why);
}

// How the top level's texels are stored.
struct Layout {
    std::optional<BlockCodec> codec;       // block-compressed
    std::array<std::uint32_t, 4> masks{};  // R, G, B, A for uncompressed texels
    std::uint32_t bits = 0;                // bits per uncompressed texel
    bool luminance = false;
    bool premultiplied = false;
};

struct FourCCEntry {
    std::uint32_t code;
    BlockCodec codec;
    bool premultiplied;
};
constexpr FourCCEntry kFourCCs[] = {
    {fourcc("DXT1"), BlockCodec::kBC1, false},  {fourcc("DXT2"), BlockCodec::kBC2, true},
    {fourcc("DXT3"), BlockCodec::kBC2, false},  {fourcc("DXT4"), BlockCodec::kBC3, true},
    {fourcc("DXT5"), BlockCodec::kBC3, false},  {fourcc("ATI1"), BlockCodec::kBC4U, false},
    {fourcc("BC4U"), BlockCodec::kBC4U, false}, {fourcc("BC4S"), BlockCodec::kBC4S, false},
    {fourcc("ATI2"), BlockCodec::kBC5U, false}, {fourcc("BC5U"), BlockCodec::kBC5U, false},
    {fourcc("BC5S"), BlockCodec::kBC5S, false},
};

constexpr std::array<std::uint32_t, 4> kRgbaMasks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr std::array<std::uint32_t, 4> kBgraMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr std::array<std::uint32_t, 4> kBgrxMasks = {0xFF0000, 0xFF00, 0xFF, 0};

struct DxgiEntry {
    std::uint32_t first, last;  // a range of DXGI_FORMAT values (typeless, unorm, srgb...)
    Layout layout;
};
const DxgiEntry kDxgiFormats[] = {
    {70, 72, {BlockCodec::kBC1}},
    {73, 75, {BlockCodec::kBC2}},
    {76, 78, {BlockCodec::kBC3}},
    {79, 80, {BlockCodec::kBC4U}},
    {81, 81, {BlockCodec::kBC4S}},
    {82, 83, {BlockCodec::kBC5U}},
    {84, 84, {BlockCodec::kBC5S}},
    {97, 99, {BlockCodec::kBC7}},
    {27, 29, {std::nullopt, kRgbaMasks, 32}},
    {87, 87, {std::nullopt, kBgraMasks, 32}},
    {90, 91, {std::nullopt, kBgraMasks, 32}},
    {88, 88, {std::nullopt, kBgrxMasks, 32}},
    {92, 93, {std::nullopt, kBgrxMasks, 32}},
    {49, 50, {std::nullopt, {0xFF, 0xFF00, 0, 0}, 16}},
    {60, 61, {std::nullopt, {0xFF, 0, 0, 0}, 8}},
    {65, 65, {std::nullopt, {0, 0, 0, 0xFF}, 8}},
};

constexpr std::uint32_t kDepthFlag = 0x800000;  // header flags: the depth field is valid
constexpr std::uint32_t kCubeMap = 0x200, kVolume = 0x200000;  // caps2
constexpr std::uint32_t kTexture3D = 4, kTextureCube = 0x4;    // DX10 dimension, misc flag

Error not_2d(const std::string& what) {
    return make_error(what + ": FiveM takes 2D textures here");
}

std::string counted(std::uint32_t count, const char* many) {
    return std::to_string(count) + " " + many;
}

// Cube maps, volumes and arrays are refused rather than cut to their first image. A volume of
// one slice and an array of one are 2D textures.
Status check_2d(ByteReader& in, bool dx10) {
    const std::uint32_t caps2 = in.u32(112);
    bool cube = (caps2 & kCubeMap) != 0;
    bool volume = (caps2 & kVolume) && (in.u32(8) & kDepthFlag);
    std::uint32_t array = 1;
    if (dx10) {
        cube = (in.u32(kLegacyDataOffset + 8) & kTextureCube) != 0;
        volume = in.u32(kLegacyDataOffset + 4) == kTexture3D;
        array = in.u32(kLegacyDataOffset + 12);
        if (in.overrun()) return dds_error("the DX10 header is cut short");
    }
    const std::uint32_t depth = volume ? in.u32(24) : 1;
    if (cube) return not_2d("a cube map");
    if (depth > 1) return not_2d("a volume texture of " + counted(depth, "slices"));
    if (array > 1) return not_2d("a texture array of " + counted(array, "textures"));
    return Done{};
}

Result<Layout> dx10_layout(ByteReader& in) {
    const std::uint32_t format = in.u32(kLegacyDataOffset);
    if (in.overrun()) return dds_error("the DX10 header is cut short");
    for (const auto& entry : kDxgiFormats) {
        if (format >= entry.first && format <= entry.last) return entry.layout;
    }
    return dds_error("DXGI format " + std::to_string(format) + " is not supported");
}

Result<Layout> legacy_layout(ByteReader& in) {
    const std::uint32_t flags = in.u32(80), code = in.u32(84), bits = in.u32(88);
    const std::array<std::uint32_t, 4> masks = {in.u32(92), in.u32(96), in.u32(100), in.u32(104)};
    if (flags & kFourCC) {
        for (const auto& entry : kFourCCs) {
            if (entry.code == code) return Layout{entry.codec, {}, 0, false, entry.premultiplied};
        }
        return dds_error("pixel format code " + std::to_string(code) + " is not supported");
    }
    if (flags & kBumpDuDv) return dds_error("bump-map (DuDv) pixel formats are not supported");
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return dds_error(std::to_string(bits) + " bits per pixel is not supported");
    }
    Layout layout{std::nullopt, masks, bits};
    if (!(flags & kAlphaPixels) && !(flags & kAlphaOnly)) layout.masks[3] = 0;
    if (flags & kAlphaOnly) layout.masks = {0, 0, 0, masks[3]};
    if (flags & kLuminance) layout.luminance = true;
    if (!(flags & (kRgb | kLuminance | kAlphaOnly))) {
        return dds_error("the pixel format is neither compressed nor RGB, luminance or alpha");
    }
    return layout;
}

std::uint8_t widen(std::uint32_t value, std::uint32_t mask, std::uint8_t absent) {
    if (mask == 0) return absent;
    const int shift = std::countr_zero(mask);
    const std::uint64_t max = mask >> shift;
    return static_cast<std::uint8_t>((((value & mask) >> shift) * 255 + max / 2) / max);
}

void decode_uncompressed(const Layout& l, const std::uint8_t* data, Image& image) {
    const std::size_t bytes = l.bits / 8;
    for (std::size_t i = 0; i < image.texel_count(); ++i) {
        std::uint32_t v = 0;
        for (std::size_t b = 0; b < bytes; ++b) v |= std::uint32_t{data[i * bytes + b]} << (8 * b);
        std::uint8_t* out = image.rgba.data() + i * 4;
        out[0] = widen(v, l.masks[0], 0);
        out[1] = l.luminance ? out[0] : widen(v, l.masks[1], 0);
        out[2] = l.luminance ? out[0] : widen(v, l.masks[2], 0);
        out[3] = widen(v, l.masks[3], 255);
    }
}

bool decode_blocks(BlockCodec codec, const std::uint8_t* data, Image& image) {
    const std::uint32_t blocks_x = (image.width + 3) / 4, blocks_y = (image.height + 3) / 4;
    const std::size_t block_size = bc::block_bytes(codec);
    std::uint8_t texels[64];
    for (std::uint32_t by = 0; by < blocks_y; ++by) {
        for (std::uint32_t bx = 0; bx < blocks_x; ++bx, data += block_size) {
            if (!bc::decode_block(codec, data, texels)) return false;
            for (std::uint32_t y = 0; y < 4 && by * 4 + y < image.height; ++y) {
                const std::uint32_t columns = std::min(4u, image.width - bx * 4);
                std::copy_n(
                    texels + y * 16, columns * 4,
                    image.rgba.data() + ((std::size_t{by} * 4 + y) * image.width + bx * 4) * 4);
            }
        }
    }
    return true;
}

void unpremultiply(Image& image) {
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            image.rgba[i + c] =
                static_cast<std::uint8_t>(std::min(255u, (image.rgba[i + c] * 255u + a / 2) / a));
        }
    }
}

std::uint64_t level_bytes(const Layout& l, std::uint32_t width, std::uint32_t height) {
    if (l.codec) {
        return std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * bc::block_bytes(*l.codec);
    }
    return std::uint64_t{width} * height * (l.bits / 8);
}

// The image's bytes with all its levels.
std::uint64_t chain_bytes(const Layout& l, std::uint32_t width, std::uint32_t height,
                          std::uint32_t levels) {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < levels; ++i) {
        total += level_bytes(l, width, height);
        width = std::max(1u, width / 2), height = std::max(1u, height / 2);
    }
    return total;
}

}  // namespace

Result<Image> decode_dds(std::span<const std::uint8_t> file) {
    ByteReader in(file);
    if (in.u32(0) != fourcc("DDS ")) return dds_error("the \"DDS \" signature is missing");
    const std::uint32_t header_size = in.u32(4), height = in.u32(12), width = in.u32(16);
    const std::uint32_t format_size = in.u32(76), flags = in.u32(80), code = in.u32(84);
    if (in.overrun()) return dds_error("the file is shorter than a DDS header");
    if (header_size != 124 || format_size != 32) return dds_error("the header sizes are wrong");
    if (auto problem = dimension_problem(width, height)) return dds_error(*problem);
    const bool dx10 = (flags & kFourCC) && code == fourcc("DX10");
    if (Status flat = check_2d(in, dx10); !flat) return flat.failure();
    auto layout = dx10 ? dx10_layout(in) : legacy_layout(in);
    if (!layout) return layout.failure();
    const std::size_t offset = dx10 ? kDx10DataOffset : kLegacyDataOffset;
    const std::uint32_t levels = std::max<std::uint32_t>(1, in.u32(28));
    if (levels > std::bit_width(std::max(width, height))) {
        return dds_error("the header claims " + std::to_string(levels) +
                         " mipmap levels, more than a " + std::to_string(width) + "x" +
                         std::to_string(height) + " image has");
    }
    if (!in.has(offset, chain_bytes(*layout, width, height, levels))) {
        return dds_error("the file is too short for its stated size (truncated?)");
    }

    Image image = make_image(width, height);
    if (!layout->codec) {
        decode_uncompressed(*layout, file.data() + offset, image);
    } else if (!decode_blocks(*layout->codec, file.data() + offset, image)) {
        return dds_error("the file holds a malformed compressed block");
    }
    if (layout->premultiplied) unpremultiply(image);
    return image;
}

}  // namespace texmint::engine
