#include "preview/dds_levels.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/files.h"

namespace texmint::preview {
namespace {

constexpr std::size_t kLegacyHeader = 128, kDx10Header = 148;
constexpr std::uint32_t kFourCCFlag = 0x4, kRgbFlag = 0x40;
constexpr std::uint32_t kMaxSide = 16384;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void put_le32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint32_t fourcc(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

std::size_t level_size(LevelFormat format, std::uint32_t width, std::uint32_t height) {
    if (format == LevelFormat::kRGBA8) return std::size_t{width} * height * 4;
    const std::size_t blocks = std::size_t{(width + 3) / 4} * ((height + 3) / 4);
    return blocks * (format == LevelFormat::kBC1 ? 8 : 16);
}

Result<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
    auto file = platform::InputFile::open(path);
    if (!file) return make_error("Texture file was not found.");
    const auto size = file->size();
    constexpr std::uint64_t kMost = std::uint64_t{kMaxSide} * kMaxSide * 4 * 2;
    if (!size || *size > kMost) return make_error("The result is too large to compare.");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    const auto got = file->read(bytes);
    if (!got || *got != bytes.size()) return make_error("The result could not be read.");
    return bytes;
}

std::array<std::array<std::uint8_t, 4>, 4> colour_palette(const std::uint8_t* block, bool bc1) {
    const std::uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    const auto expand = [](std::uint32_t c) {
        const std::uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
        return std::array<int, 3>{int(r << 3 | r >> 2), int(g << 2 | g >> 4), int(b << 3 | b >> 2)};
    };
    const auto e0 = expand(c0), e1 = expand(c1);
    std::array<std::array<std::uint8_t, 4>, 4> p{};
    for (int c = 0; c < 3; ++c) {
        p[0][c] = std::uint8_t(e0[c]);
        p[1][c] = std::uint8_t(e1[c]);
        if (c0 > c1 || !bc1) {
            p[2][c] = std::uint8_t((2 * e0[c] + e1[c] + 1) / 3);
            p[3][c] = std::uint8_t((e0[c] + 2 * e1[c] + 1) / 3);
        } else {
            p[2][c] = std::uint8_t((e0[c] + e1[c] + 1) / 2);
            p[3][c] = 0;
        }
    }
    for (auto& entry : p) entry[3] = 255;
    if (bc1 && c0 <= c1) p[3][3] = 0;
    return p;
}

std::array<std::uint8_t, 8> alpha_ramp(int a0, int a1) {
    std::array<std::uint8_t, 8> v{std::uint8_t(a0), std::uint8_t(a1)};
    if (a0 > a1) {
        for (int k = 1; k < 7; ++k) v[k + 1] = std::uint8_t(((7 - k) * a0 + k * a1 + 3) / 7);
    } else {
        for (int k = 1; k < 5; ++k) v[k + 1] = std::uint8_t(((5 - k) * a0 + k * a1 + 2) / 5);
        v[6] = 0;
        v[7] = 255;
    }
    return v;
}

}  // namespace

std::string format_name(LevelFormat format) {
    switch (format) {
        case LevelFormat::kBC1:
            return "DXT1";
        case LevelFormat::kBC3:
            return "DXT5";
        default:
            return "RGBA";
    }
}

Result<DdsLevels> read_dds_levels(const std::filesystem::path& path) {
    auto bytes = read_whole(path);
    if (!bytes) return bytes.failure();
    const Error not_ours{"The result is not a DDS file in DXT1, DXT5 or 32-bit RGBA."};
    const std::vector<std::uint8_t>& b = *bytes;
    if (b.size() < kLegacyHeader || le32(&b[0]) != fourcc("DDS ") || le32(&b[4]) != 124) {
        return not_ours;
    }
    DdsLevels dds;
    const std::uint32_t height = le32(&b[12]), width = le32(&b[16]);
    const std::uint32_t flags = le32(&b[80]), code = le32(&b[84]);
    std::size_t offset = kLegacyHeader;
    if ((flags & kFourCCFlag) && code == fourcc("DXT1")) {
        dds.format = LevelFormat::kBC1;
    } else if ((flags & kFourCCFlag) && code == fourcc("DXT5")) {
        dds.format = LevelFormat::kBC3;
    } else if ((flags & kFourCCFlag) && code == fourcc("DX10") && b.size() >= kDx10Header) {
        const std::uint32_t dxgi = le32(&b[kLegacyHeader]);
        if (dxgi >= 70 && dxgi <= 72) {
            dds.format = LevelFormat::kBC1;
        } else if (dxgi >= 76 && dxgi <= 78) {
            dds.format = LevelFormat::kBC3;
        } else if (dxgi >= 27 && dxgi <= 29) {
            dds.format = LevelFormat::kRGBA8;
        } else {
            return not_ours;
        }
        offset = kDx10Header;
    } else if ((flags & kRgbFlag) && le32(&b[88]) == 32 && le32(&b[92]) == 0xFF &&
               le32(&b[96]) == 0xFF00 && le32(&b[100]) == 0xFF0000) {
        dds.format = LevelFormat::kRGBA8;
    } else {
        return not_ours;
    }
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return not_ours;
    const std::uint32_t count = std::max<std::uint32_t>(1, le32(&b[28]));
    std::uint32_t w = width, h = height;
    for (std::uint32_t i = 0; i < count && i < 32; ++i) {
        const std::size_t size = level_size(dds.format, w, h);
        if (offset + size > b.size()) {
            return make_error("The result is cut short: level " + std::to_string(i) +
                              " is missing.");
        }
        dds.levels.push_back({w, h, offset, size});
        offset += size;
        if (w == 1 && h == 1) break;
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    dds.bytes = std::move(*bytes);
    return dds;
}

intake::DecodedImage decode_level(const DdsLevels& dds, std::size_t index) {
    const DdsLevel& level = dds.levels.at(index);
    intake::DecodedImage image{level.width, level.height, {}};
    image.rgba.resize(std::size_t{level.width} * level.height * 4);
    const std::uint8_t* data = dds.bytes.data() + level.offset;
    if (dds.format == LevelFormat::kRGBA8) {
        std::memcpy(image.rgba.data(), data, image.rgba.size());
        return image;
    }
    const bool bc1 = dds.format == LevelFormat::kBC1;
    const std::size_t block_bytes = bc1 ? 8 : 16;
    const std::uint32_t blocks_x = (level.width + 3) / 4, blocks_y = (level.height + 3) / 4;
    for (std::uint32_t by = 0; by < blocks_y; ++by) {
        for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
            const std::uint8_t* block = data + (std::size_t{by} * blocks_x + bx) * block_bytes;
            const std::uint8_t* colour = bc1 ? block : block + 8;
            const auto palette = colour_palette(colour, bc1);
            const std::uint32_t indices = le32(colour + 4);
            std::array<std::uint8_t, 8> ramp{};
            std::uint64_t alpha_bits = 0;
            if (!bc1) {
                ramp = alpha_ramp(block[0], block[1]);
                for (int k = 7; k >= 2; --k) alpha_bits = alpha_bits << 8 | block[k];
            }
            for (int t = 0; t < 16; ++t) {
                const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
                if (x >= level.width || y >= level.height) continue;
                std::uint8_t* out = image.rgba.data() + (std::size_t{y} * level.width + x) * 4;
                const auto& texel = palette[indices >> (2 * t) & 3];
                std::memcpy(out, texel.data(), 4);
                if (!bc1) out[3] = ramp[alpha_bits >> (3 * t) & 7];
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> single_level_file(const DdsLevels& dds, std::size_t index) {
    const DdsLevel& level = dds.levels.at(index);
    std::vector<std::uint8_t> file(kLegacyHeader + level.size, 0);
    std::memcpy(file.data(), "DDS ", 4);
    put_le32(&file[4], 124);
    const bool rgba = dds.format == LevelFormat::kRGBA8;
    // CAPS | HEIGHT | WIDTH | PIXELFORMAT, and LINEARSIZE or PITCH.
    put_le32(&file[8], 0x1007 | (rgba ? 0x8 : 0x80000));
    put_le32(&file[12], level.height);
    put_le32(&file[16], level.width);
    put_le32(&file[20], rgba ? level.width * 4 : static_cast<std::uint32_t>(level.size));
    put_le32(&file[28], 1);
    put_le32(&file[76], 32);
    if (rgba) {
        put_le32(&file[80], 0x41);  // RGB | ALPHAPIXELS
        put_le32(&file[88], 32);
        put_le32(&file[92], 0xFF);
        put_le32(&file[96], 0xFF00);
        put_le32(&file[100], 0xFF0000);
        put_le32(&file[104], 0xFF000000);
    } else {
        put_le32(&file[80], kFourCCFlag);
        std::memcpy(&file[84], dds.format == LevelFormat::kBC1 ? "DXT1" : "DXT5", 4);
    }
    put_le32(&file[108], 0x1000);  // CAPS_TEXTURE
    std::memcpy(file.data() + kLegacyHeader, dds.bytes.data() + level.offset, level.size);
    return file;
}

}  // namespace texmint::preview
