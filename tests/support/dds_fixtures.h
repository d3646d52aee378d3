// DDS files in the formats modders' tools write, made from known pictures: headers (legacy, with
// a FourCC or channel masks, and DX10), uncompressed texels packed by their masks, and blocks
// encoded exactly from pictures with at most two texel values a block (the first texel's value
// and one other), so that decoding them must give the pictures back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/image_files.h"

namespace texmint::testing::fixtures {

using whole::Picture;
using whole::Texel;

constexpr std::uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40,
                        kLuminance = 0x20000, kBumpDuDv = 0x80000;

// The 128-byte legacy header of a width x height texture with `levels` (0: no mip count).
inline std::string legacy_header(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                 std::uint32_t flags, std::uint32_t fourcc_or_bits,
                                 std::array<std::uint32_t, 4> masks = {}) {
    std::string out = "DDS ";
    put_le32(out, 124);
    put_le32(out, 0x1007 | (levels > 0 ? 0x20000u : 0u));
    put_le32(out, height);
    put_le32(out, width);
    put_le32(out, 0);
    put_le32(out, 0);
    put_le32(out, levels);
    out.resize(76, '\0');
    put_le32(out, 32);
    put_le32(out, flags);
    if (flags & kFourCC) {
        put_le32(out, fourcc_or_bits);
        put_le32(out, 0);
    } else {
        put_le32(out, 0);
        put_le32(out, fourcc_or_bits);
    }
    for (const std::uint32_t m : masks) put_le32(out, m);
    put_le32(out, 0x1000);
    out.resize(128, '\0');
    return out;
}

constexpr std::uint32_t code(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

// The legacy header with "DX10" and the DX10 header: `dxgi`, a 2D texture, one of it.
inline std::string dx10_header(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                               std::uint32_t dxgi, std::uint32_t dimension = 3,
                               std::uint32_t misc = 0, std::uint32_t array = 1) {
    std::string out = legacy_header(width, height, levels, kFourCC, code("DX10"));
    put_le32(out, dxgi);
    put_le32(out, dimension);
    put_le32(out, misc);
    put_le32(out, array);
    put_le32(out, 0);
    return out;
}

// A channel value as `mask` stores it; the value must be one the mask's width holds exactly.
inline std::uint32_t narrowed(std::uint8_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    const std::uint32_t stored = (value * max + 127) / 255;
    EXPECT_EQ((stored * 255 + max / 2) / max, value) << "not exact in mask " << mask;
    return stored << shift;
}

// Texels packed by their masks (R, G, B, A), `bits` wide, little-endian.
inline std::string masked_texels(const Picture& p, std::uint32_t bits,
                                 const std::array<std::uint32_t, 4>& masks) {
    std::string out;
    for (const Texel& t : p.texels) {
        std::uint32_t v = 0;
        for (int c = 0; c < 4; ++c) v |= narrowed(t[c], masks[c]);
        for (std::uint32_t b = 0; b < bits / 8; ++b) out.push_back(static_cast<char>(v >> (8 * b)));
    }
    return out;
}

enum class Blocks { kDxt3, kDxt5, kBc4, kBc5, kBc7 };

// The two values of one block: texel 0's and the first other one (the same when there is
// none); `odd` marks the texels that hold the other.
struct TwoValues {
    Texel first{}, other{};
    std::array<bool, 16> odd{};
};

inline TwoValues two_values(const Picture& p, std::uint32_t bx, std::uint32_t by) {
    TwoValues v;
    v.first = v.other = p.texels[std::size_t{by} * 4 * p.width + bx * 4];
    bool seen = false;
    for (int t = 0; t < 16; ++t) {
        const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
        if (x >= p.width || y >= p.height) continue;
        const Texel& texel = p.texels[std::size_t{y} * p.width + x];
        if (texel == v.first) continue;
        if (seen) {
            EXPECT_EQ(texel, v.other) << "a third value in a block";
        }
        v.other = texel;
        v.odd[t] = seen = true;
    }
    return v;
}

// A colour as 5:6:5, which must hold it exactly.
inline std::uint16_t rgb565(const Texel& t) {
    const std::uint32_t r = narrowed(t[0], 0xF800), g = narrowed(t[1], 0x7E0),
                        b = narrowed(t[2], 0x1F);
    return static_cast<std::uint16_t>(r | g | b);
}

// A four-colour block whose indices 0 and 1 pick the two colours.
inline std::string colour_block(const TwoValues& v, bool by_colour) {
    std::uint32_t indices = 0;
    for (int t = 0; t < 16; ++t) {
        if (v.odd[t] && by_colour) indices |= 1u << (2 * t);
    }
    return whole::bc1_block(rgb565(v.first), rgb565(v.other), indices);
}

// A channel block (BC3 alpha, BC4) whose indices 0 and 1 pick the two values of `channel`.
inline std::string channel_block(const TwoValues& v, int channel) {
    std::string out = {static_cast<char>(v.first[channel]), static_cast<char>(v.other[channel])};
    std::uint64_t indices = 0;
    for (int t = 0; t < 16; ++t) {
        if (v.odd[t] && v.first[channel] != v.other[channel])
            indices |= std::uint64_t{1} << (3 * t);
    }
    for (int i = 0; i < 6; ++i) out.push_back(static_cast<char>(indices >> (8 * i)));
    return out;
}

// A mode 6 BC7 block: RGBA endpoints of 7 bits and a p-bit (each endpoint's four channels must
// share their lowest bit), 4-bit indices 0 and 15.
inline std::string bc7_mode6(const TwoValues& v) {
    std::array<std::uint8_t, 16> block{};
    int at = 0;
    const auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++at) {
            if ((value >> i) & 1) block[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
        }
    };
    put(1u << 6, 7);
    for (int c = 0; c < 4; ++c) {
        put(v.first[c] >> 1, 7);
        put(v.other[c] >> 1, 7);
    }
    for (const Texel* e : {&v.first, &v.other}) {
        for (int c = 1; c < 4; ++c) EXPECT_EQ((*e)[c] & 1, (*e)[0] & 1) << "p-bit not shared";
        put((*e)[0] & 1, 1);
    }
    EXPECT_FALSE(v.odd[0]);
    for (int t = 0; t < 16; ++t) put(v.odd[t] ? 15 : 0, t == 0 ? 3 : 4);
    return std::string(block.begin(), block.end());
}

inline std::string blocks(const Picture& p, Blocks kind) {
    std::string out;
    for (std::uint32_t by = 0; by < (p.height + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < (p.width + 3) / 4; ++bx) {
            const TwoValues v = two_values(p, bx, by);
            const bool colours_differ =
                v.first[0] != v.other[0] || v.first[1] != v.other[1] || v.first[2] != v.other[2];
            switch (kind) {
                case Blocks::kDxt3:
                    for (int t = 0; t < 16; t += 2) {
                        const Texel& a = v.odd[t] ? v.other : v.first;
                        const Texel& b = v.odd[t + 1] ? v.other : v.first;
                        EXPECT_EQ(a[3] % 17, 0);
                        out.push_back(static_cast<char>(a[3] / 17 | (b[3] / 17) << 4));
                    }
                    out += colour_block(v, colours_differ);
                    break;
                case Blocks::kDxt5:
                    out += channel_block(v, 3) + colour_block(v, colours_differ);
                    break;
                case Blocks::kBc4:
                    out += channel_block(v, 0);
                    break;
                case Blocks::kBc5:
                    out += channel_block(v, 0) + channel_block(v, 1);
                    break;
                case Blocks::kBc7:
                    out += bc7_mode6(v);
                    break;
            }
        }
    }
    return out;
}

// Every level's bytes, top first.
template <class Encode>
std::string chain(const std::vector<Picture>& levels, const Encode& encode) {
    std::string out;
    for (const Picture& p : levels) out += encode(p);
    return out;
}

}  // namespace texmint::testing::fixtures
