// Decoders of the BC1-BC5 block formats; BC7 lives in decode_bc7.cpp.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "alpha_ramp.h"
#include "bc.h"
#include "color565.h"
#include "decode_bc7.h"

namespace texmint::engine::bc {
namespace {

std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint64_t read64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Writes colour and alpha of all 16 texels from a colour block (8 bytes). In BC2/BC3 the colour
// block always has four colours, whatever the order of its endpoints.
void decode_colour(const std::uint8_t* block, bool always_four, std::uint8_t rgba[64]) {
    const std::uint16_t c0 = read16(block), c1 = read16(block + 2);
    const Palette p = make_palette(c0, c1, always_four || c0 > c1);
    std::uint32_t indices =
        block[4] | (block[5] << 8) | (block[6] << 16) | (std::uint32_t{block[7]} << 24);
    for (int i = 0; i < 16; ++i, indices >>= 2) {
        const unsigned k = indices & 3;
        const Rgb& c = p.colour[k];
        rgba[4 * i + 0] = static_cast<std::uint8_t>(c.r);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(c.g);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(c.b);
        rgba[4 * i + 3] = (k == 3 && !p.opaque3) ? 0 : 255;
    }
}

// The same for signed blocks, with -1..1 mapped onto 0..255. -128 reads as -127 (both mean -1).
std::array<int, 8> signed_ramp(int s0, int s1) {
    const auto to_float = [](int s) { return std::max(s, -127) / 127.0f; };
    const float f0 = to_float(s0), f1 = to_float(s1);
    std::array<float, 8> f{f0, f1};
    if (s0 > s1) {
        for (int k = 1; k < 7; ++k) f[k + 1] = ((7 - k) * f0 + k * f1) / 7.0f;
    } else {
        for (int k = 1; k < 5; ++k) f[k + 1] = ((5 - k) * f0 + k * f1) / 5.0f;
        f[6] = -1.0f;
        f[7] = 1.0f;
    }
    std::array<int, 8> v{};
    for (int k = 0; k < 8; ++k) v[k] = static_cast<int>(std::lround((f[k] + 1.0f) * 127.5f));
    return v;
}

// Decodes an 8-byte interpolated channel block into byte `channel` of every texel.
void decode_channel(const std::uint8_t* block, bool is_signed, int channel, std::uint8_t rgba[64]) {
    const auto ramp = is_signed ? signed_ramp(static_cast<std::int8_t>(block[0]),
                                              static_cast<std::int8_t>(block[1]))
                                : unsigned_ramp(block[0], block[1]);
    std::uint64_t indices = read64(block) >> 16;
    for (int i = 0; i < 16; ++i, indices >>= 3) {
        rgba[4 * i + channel] = static_cast<std::uint8_t>(ramp[indices & 7]);
    }
}

void decode_explicit_alpha(const std::uint8_t* block, std::uint8_t rgba[64]) {
    for (int i = 0; i < 16; ++i) {
        const int nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
        rgba[4 * i + 3] = static_cast<std::uint8_t>(nibble * 17);
    }
}

// BC4/BC5 texels start as black, opaque; the channel blocks fill in red (and green).
void decode_red_green(const std::uint8_t* block, bool is_signed, bool two, std::uint8_t rgba[64]) {
    for (int i = 0; i < 16; ++i) {
        rgba[4 * i + 0] = rgba[4 * i + 1] = rgba[4 * i + 2] = 0;
        rgba[4 * i + 3] = 255;
    }
    decode_channel(block, is_signed, 0, rgba);
    if (two) decode_channel(block + 8, is_signed, 1, rgba);
}

}  // namespace

std::size_t block_bytes(BlockCodec codec) {
    switch (codec) {
        case BlockCodec::kBC1:
        case BlockCodec::kBC4U:
        case BlockCodec::kBC4S:
            return 8;
        default:
            return 16;
    }
}

bool decode_block(BlockCodec codec, const std::uint8_t* block, std::uint8_t rgba[64]) {
    assert(block && rgba);
    switch (codec) {
        case BlockCodec::kBC1:
            decode_colour(block, false, rgba);
            return true;
        case BlockCodec::kBC2:
            decode_colour(block + 8, true, rgba);
            decode_explicit_alpha(block, rgba);
            return true;
        case BlockCodec::kBC3:
            decode_colour(block + 8, true, rgba);
            decode_channel(block, false, 3, rgba);
            return true;
        case BlockCodec::kBC4U:
        case BlockCodec::kBC4S:
            decode_red_green(block, codec == BlockCodec::kBC4S, false, rgba);
            return true;
        case BlockCodec::kBC5U:
        case BlockCodec::kBC5S:
            decode_red_green(block, codec == BlockCodec::kBC5S, true, rgba);
            return true;
        case BlockCodec::kBC7:
            decode_bc7(block, rgba);
            return true;
    }
    return false;
}

}  // namespace texmint::engine::bc
