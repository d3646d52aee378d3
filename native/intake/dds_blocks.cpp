/*
 * Decodes DDS texels to 8-bit RGBA, one block, one texel or one whole level at a time. A level
 * goes through the block decoder or the masked decoder as its layout says, and each result is
 * copied to its place in a tightly packed image. Block formats are built from two shared pieces, a
 * four-entry colour palette and an eight-entry channel ramp, which write into the same 16 texels.
 * Premultiplied colour is undone only at the end, on the finished level, so single blocks come out
 * as stored.
 */
#include "intake/dds_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "intake/bc7_texels.h"

namespace texmint::intake {
namespace {

using Block = std::array<DdsTexel, 16>;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The palette of a colour block: four colours when c0 > c1 or in BC2/BC3, else three and
// transparent black.
std::array<DdsTexel, 4> colour_palette(const std::uint8_t* block, bool bc1) {
    const std::uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    const auto expand = [](std::uint32_t c) {
        const std::uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
        // Repeating the top bits in the low ones makes the range reach both ends: 31 becomes 248 |
        // 7 = 255, and 16 becomes 128 | 4 = 132.
        return std::array<int, 3>{int(r << 3 | r >> 2), int(g << 2 | g >> 4), int(b << 3 | b >> 2)};
    };
    const auto e0 = expand(c0), e1 = expand(c1);
    // The order of the endpoints carries meaning in BC1 alone; BC2 and BC3 keep their alpha
    // elsewhere and get four colours either way.
    const bool four = !bc1 || c0 > c1;
    std::array<DdsTexel, 4> p{};
    for (int c = 0; c < 3; ++c) {
        p[0][c] = std::uint8_t(e0[c]);
        p[1][c] = std::uint8_t(e1[c]);
        // The added 1 rounds to nearest. Endpoints 255 and 0 give 170 and 85 in four-colour mode,
        // and 128 for the single middle colour in the other.
        p[2][c] = std::uint8_t(four ? (2 * e0[c] + e1[c] + 1) / 3 : (e0[c] + e1[c] + 1) / 2);
        p[3][c] = std::uint8_t(four ? (e0[c] + 2 * e1[c] + 1) / 3 : 0);
    }
    for (DdsTexel& t : p) t[3] = 255;
    if (!four) p[3][3] = 0;
    return p;
}

void colour_block(const std::uint8_t* colour, bool bc1, Block& out) {
    const auto palette = colour_palette(colour, bc1);
    const std::uint32_t indices = le32(colour + 4);
    // Two index bits per texel, the first texel in the lowest bits.
    for (int t = 0; t < 16; ++t) out[t] = palette[indices >> (2 * t) & 3];
}

// The eight values of a signed channel block, -1 to 1 spread over 0 to 255 (-128 reads as -127:
// both stand for -1).
std::array<int, 8> signed_ramp(int s0, int s1) {
    const auto unit = [](int s) { return std::max(s, -127) / 127.0f; };
    const float f0 = unit(s0), f1 = unit(s1);
    std::array<float, 8> f{f0, f1};
    // The raw values are compared, not the clamped ones, so -127 with -128 takes the first branch
    // although both stand for -1.
    if (s0 > s1) {
        for (int k = 1; k < 7; ++k) f[k + 1] = ((7 - k) * f0 + k * f1) / 7.0f;
    } else {
        for (int k = 1; k < 5; ++k) f[k + 1] = ((5 - k) * f0 + k * f1) / 5.0f;
        f[6] = -1.0f;
        f[7] = 1.0f;
    }
    std::array<int, 8> v{};
    // -1 gives 0, 1 gives 255, and 0 lands on 127.5, which lround takes up to 128.
    for (int k = 0; k < 8; ++k) v[k] = static_cast<int>(std::lround((f[k] + 1.0f) * 127.5f));
    return v;
}

// An interpolated channel block (BC3 alpha, BC4, either half of BC5) into byte `channel`.
void channel_block(const std::uint8_t* block, bool signed_values, int channel, Block& out) {
    const auto ramp = signed_values ? signed_ramp(static_cast<std::int8_t>(block[0]),
                                                  static_cast<std::int8_t>(block[1]))
                                    : bc3_alpha_ramp(block[0], block[1]);
    // Bytes 2 to 7 form one 48-bit little-endian number, so going down from byte 7 puts texel 0's
    // three index bits lowest.
    std::uint64_t bits = 0;
    for (int b = 7; b >= 2; --b) bits = bits << 8 | block[b];
    for (int t = 0; t < 16; ++t, bits >>= 3) out[t][channel] = std::uint8_t(ramp[bits & 7]);
}

}  // namespace

std::array<DdsTexel, 16> decode_dds_block(const DdsLayout& layout, const std::uint8_t* block) {
    Block out{};
    switch (layout.texels) {
        case DdsTexels::kBC1:
            colour_block(block, true, out);
            break;
        case DdsTexels::kBC2:
            // The colour half comes second in the block and writes alpha 255 to each texel, so it
            // must be decoded before the alpha half overwrites byte 3.
            colour_block(block + 8, false, out);
            // Four alpha bits per texel, the even texel in the low half of the byte; times 17
            // spreads 0 to 15 over 0 to 255, so 8 becomes 136.
            for (int t = 0; t < 16; ++t)
                out[t][3] = std::uint8_t(((block[t / 2] >> (4 * (t % 2))) & 15) * 17);
            break;
        case DdsTexels::kBC3:
            colour_block(block + 8, false, out);
            channel_block(block, false, 3, out);
            break;
        case DdsTexels::kBC4:
        case DdsTexels::kBC5:
            // Sets the channels these formats don't carry; the ramps then overwrite red, and green
            // for BC5.
            for (DdsTexel& t : out) t = {0, 0, 0, 255};
            channel_block(block, layout.signed_values, 0, out);
            if (layout.texels == DdsTexels::kBC5) {
                channel_block(block + 8, layout.signed_values, 1, out);
            }
            break;
        case DdsTexels::kBC7:
            out = decode_bc7_block(block);
            break;
        // Masked texels have no blocks, so the result stays all zero; decode_dds_level sends them
        // to decode_masked_texel instead.
        case DdsTexels::kMasked:
            break;
    }
    return out;
}

DdsTexel decode_masked_texel(const DdsLayout& layout, std::uint32_t value) {
    const auto channel = [&](std::uint32_t mask, std::uint8_t absent) {
        return mask == 0 ? absent : widen_channel(value, mask);
    };
    DdsTexel t;
    t[0] = channel(layout.masks[0], 0);
    // Luminance copies the widened first channel, so the second and third masks are ignored.
    t[1] = layout.luminance ? t[0] : channel(layout.masks[1], 0);
    t[2] = layout.luminance ? t[0] : channel(layout.masks[2], 0);
    t[3] = channel(layout.masks[3], 255);
    return t;
}

void unpremultiply(DecodedImage& image) {
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        // Nothing can be recovered at zero alpha, and the division below needs a nonzero one; the
        // colour stays as stored.
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            // Half of the alpha is added to round to nearest: colour 64 at alpha 128 gives 16384 /
            // 128 = 128. The cap holds colour stored above its alpha, such as 200 at 100, which
            // would give 510.
            image.rgba[i + c] =
                static_cast<std::uint8_t>(std::min(255u, (image.rgba[i + c] * 255u + a / 2) / a));
        }
    }
}

std::uint64_t dds_level_bytes(const DdsLayout& layout, std::uint32_t width, std::uint32_t height) {
    if (layout.texels == DdsTexels::kMasked) {
        return std::uint64_t{width} * height * (layout.bits / 8);
    }
    // Partial blocks count whole: 5 x 5 texels in BC1 take 2 x 2 blocks of 8 bytes, 32 in all.
    return std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * dds_block_bytes(layout.texels);
}

DecodedImage decode_dds_level(const DdsLayout& layout, std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> bytes) {
    DecodedImage image{width, height, {}};
    image.rgba.resize(std::size_t{width} * height * 4);
    std::uint8_t* out = image.rgba.data();
    if (layout.texels == DdsTexels::kMasked) {
        const std::size_t size = layout.bits / 8;
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < size; ++b)
                v |= std::uint32_t{bytes[i * size + b]} << (8 * b);
            std::memcpy(out + i * 4, decode_masked_texel(layout, v).data(), 4);
        }
    } else {
        const std::size_t size = dds_block_bytes(layout.texels);
        const std::uint32_t blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
        for (std::uint32_t by = 0; by < blocks_y; ++by) {
            for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
                const auto block = decode_dds_block(
                    layout, bytes.data() + (std::size_t{by} * blocks_x + bx) * size);
                for (int t = 0; t < 16; ++t) {
                    const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
                    // Edge blocks reach past the image. At width 5 the second block covers columns
                    // 4 to 7 and only column 4 is kept; writing the others would spill into the
                    // next row or past the buffer.
                    if (x >= width || y >= height) continue;
                    std::memcpy(out + (std::size_t{y} * width + x) * 4, block[t].data(), 4);
                }
            }
        }
    }
    if (layout.premultiplied) unpremultiply(image);
    return image;
}

}  // namespace texmint::intake
