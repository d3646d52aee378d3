#include "intake/dds_texels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "intake/dds_layout.h"

namespace texmint::intake {
namespace {

using Texel = std::array<std::uint8_t, 4>;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The palette of a colour block: four colours when c0 > c1 or in BC2/BC3, else three and
// transparent black.
std::array<Texel, 4> colour_palette(const std::uint8_t* block, bool bc1) {
    const std::uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    const auto expand = [](std::uint32_t c) {
        const std::uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
        return std::array<int, 3>{int(r << 3 | r >> 2), int(g << 2 | g >> 4), int(b << 3 | b >> 2)};
    };
    const auto e0 = expand(c0), e1 = expand(c1);
    const bool four = !bc1 || c0 > c1;
    std::array<Texel, 4> p{};
    for (int c = 0; c < 3; ++c) {
        p[0][c] = std::uint8_t(e0[c]);
        p[1][c] = std::uint8_t(e1[c]);
        p[2][c] = std::uint8_t(four ? (2 * e0[c] + e1[c] + 1) / 3 : (e0[c] + e1[c] + 1) / 2);
        p[3][c] = std::uint8_t(four ? (e0[c] + 2 * e1[c] + 1) / 3 : 0);
    }
    for (Texel& t : p) t[3] = 255;
    if (!four) p[3][3] = 0;
    return p;
}

// The 16 texels of one block, row-major.
std::array<Texel, 16> decode_block(DdsTexels texels, const std::uint8_t* block) {
    const bool bc1 = texels == DdsTexels::kBC1;
    const std::uint8_t* colour = bc1 ? block : block + 8;
    const auto palette = colour_palette(colour, bc1);
    const std::uint32_t indices = le32(colour + 4);
    std::array<Texel, 16> out;
    for (int t = 0; t < 16; ++t) out[t] = palette[indices >> (2 * t) & 3];
    if (texels == DdsTexels::kBC2) {
        for (int t = 0; t < 16; ++t)
            out[t][3] = std::uint8_t(((block[t / 2] >> (4 * (t % 2))) & 15) * 17);
    } else if (texels == DdsTexels::kBC3) {
        const auto ramp = bc3_alpha_ramp(block[0], block[1]);
        std::uint64_t bits = 0;
        for (int b = 7; b >= 2; --b) bits = bits << 8 | block[b];
        for (int t = 0; t < 16; ++t, bits >>= 3) out[t][3] = std::uint8_t(ramp[bits & 7]);
    }
    return out;
}

bool read_blocks(PixelReader& reader, DdsTexels texels, DecodedImage& image) {
    const std::size_t size = dds_block_bytes(texels);
    const std::uint32_t blocks_x = (image.width + 3) / 4, blocks_y = (image.height + 3) / 4;
    std::vector<std::uint8_t> row(blocks_x * size);
    for (std::uint32_t by = 0; by < blocks_y; ++by) {
        if (!reader.read(row)) return false;
        for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
            const auto block = decode_block(texels, row.data() + bx * size);
            for (int t = 0; t < 16; ++t) {
                const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
                if (x >= image.width || y >= image.height) continue;
                std::memcpy(&image.rgba[(std::size_t{y} * image.width + x) * 4], block[t].data(),
                            4);
            }
        }
    }
    return true;
}

bool read_masked(PixelReader& reader, const DdsLayout& l, DecodedImage& image) {
    const std::size_t bytes = l.bits / 8;
    std::vector<std::uint8_t> row(std::size_t{image.width} * bytes);
    const auto channel = [](std::uint32_t v, std::uint32_t mask, std::uint8_t absent) {
        return mask == 0 ? absent : widen_channel(v, mask);
    };
    for (std::uint32_t y = 0; y < image.height; ++y) {
        if (!reader.read(row)) return false;
        std::uint8_t* out = image.rgba.data() + std::size_t{y} * image.width * 4;
        for (std::uint32_t x = 0; x < image.width; ++x, out += 4) {
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < bytes; ++b)
                v |= std::uint32_t{row[x * bytes + b]} << (8 * b);
            out[0] = channel(v, l.masks[0], 0);
            out[1] = l.luminance ? out[0] : channel(v, l.masks[1], 0);
            out[2] = l.luminance ? out[0] : channel(v, l.masks[2], 0);
            out[3] = channel(v, l.masks[3], 255);
        }
    }
    return true;
}

void unpremultiply(DecodedImage& image) {
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            image.rgba[i + c] =
                static_cast<std::uint8_t>(std::min(255u, (image.rgba[i + c] * 255u + a / 2) / a));
        }
    }
}

}  // namespace

std::optional<DecodedImage> dds_top_texels(PixelReader& reader, std::uint64_t most_texels) {
    const std::optional<DdsTop> top = read_dds_top(reader);
    if (!top) return std::nullopt;
    const DdsTexels texels = top->layout.texels;
    const bool decoded = texels == DdsTexels::kBC1 || texels == DdsTexels::kBC2 ||
                         texels == DdsTexels::kBC3 || texels == DdsTexels::kMasked;
    if (!decoded || std::uint64_t{top->width} * top->height > most_texels) return std::nullopt;
    DecodedImage image{top->width, top->height, {}};
    image.rgba.resize(std::size_t{top->width} * top->height * 4);
    const bool read = texels == DdsTexels::kMasked ? read_masked(reader, top->layout, image)
                                                   : read_blocks(reader, texels, image);
    if (!read) return std::nullopt;
    if (top->layout.premultiplied) unpremultiply(image);
    return image;
}

}  // namespace texmint::intake
