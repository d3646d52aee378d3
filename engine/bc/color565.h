// The 5:6:5 colour endpoints of BC1-BC3 colour blocks and the palettes decoders derive from them.
#pragma once

#include <array>
#include <cstdint>

namespace texmint::engine::bc {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Widens a 5- or 6-bit channel to 8 bits by bit replication, as decoders do.
constexpr int expand5(int v) {
    return (v << 3) | (v >> 2);
}
constexpr int expand6(int v) {
    return (v << 2) | (v >> 4);
}

constexpr std::uint16_t pack565(int r5, int g6, int b5) {
    return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

constexpr Rgb unpack565(std::uint16_t c) {
    return {expand5(c >> 11), expand6((c >> 5) & 63), expand5(c & 31)};
}

// The rounded 2:1 and 1:1 mixes of two 8-bit channels.
constexpr int mix_third(int near, int far) {
    return (2 * near + far + 1) / 3;
}
constexpr int mix_half(int a, int b) {
    return (a + b + 1) / 2;
}

// The four palette entries of a colour block. `four_colour` selects the interpolated fourth colour;
// otherwise entry 2 is the midpoint and entry 3 is transparent black (reported through `opaque3`).
struct Palette {
    std::array<Rgb, 4> colour;
    bool opaque3 = true;
};

constexpr Palette make_palette(std::uint16_t c0, std::uint16_t c1, bool four_colour) {
    const Rgb a = unpack565(c0), b = unpack565(c1);
    Palette p;
    p.colour[0] = a;
    p.colour[1] = b;
    if (four_colour) {
        p.colour[2] = {mix_third(a.r, b.r), mix_third(a.g, b.g), mix_third(a.b, b.b)};
        p.colour[3] = {mix_third(b.r, a.r), mix_third(b.g, a.g), mix_third(b.b, a.b)};
    } else {
        p.colour[2] = {mix_half(a.r, b.r), mix_half(a.g, b.g), mix_half(a.b, b.b)};
        p.colour[3] = {0, 0, 0};
        p.opaque3 = false;
    }
    return p;
}

}  // namespace texmint::engine::bc
