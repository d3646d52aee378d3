#include "intake/bc7_alpha.h"

#include <array>

#include "intake/bc7_bits.h"

namespace texmint::intake {
namespace {

using bc7::Bits;
using bc7::interpolate;
using bc7::weights_for;
using bc7::widen;

// The 16 indices of `bits` bits each, texel 0 (the anchor) stored with one bit less.
std::array<unsigned, 16> indices(Bits& bits, int width) {
    std::array<unsigned, 16> out{};
    for (int i = 0; i < 16; ++i) out[i] = bits.read(i == 0 ? width - 1 : width);
    return out;
}

bool any_below_full(const std::array<int, 2>& ends, const std::array<unsigned, 16>& index,
                    int width, std::uint16_t inside) {
    const int* weights = weights_for(width);
    for (int i = 0; i < 16; ++i) {
        if ((inside >> i & 1) && interpolate(ends[0], ends[1], weights[index[i]]) < 255) {
            return true;
        }
    }
    return false;
}

// Modes 4 and 5: one subset, colour and alpha with separate indices; the rotation swaps the
// alpha channel with red, green or blue.
bool separate_alpha(Bits& bits, bool mode4, std::uint16_t inside) {
    const unsigned rotation = bits.read(2);
    const bool swapped_indices = mode4 && bits.read(1) == 1;
    const int colour_width = mode4 ? 5 : 7, alpha_width = mode4 ? 6 : 8;
    std::array<std::array<int, 2>, 4> ends{};  // R, G, B, A
    for (int c = 0; c < 4; ++c) {
        for (int e = 0; e < 2; ++e) {
            const int width = c < 3 ? colour_width : alpha_width;
            ends[c][e] = widen(bits.read(width), width);
        }
    }
    const int first_width = 2, second_width = mode4 ? 3 : 2;
    const std::array<unsigned, 16> first = indices(bits, first_width);
    const std::array<unsigned, 16> second = indices(bits, second_width);
    // Mode 4 with its index bit set takes the 3-bit indices for colour, the 2-bit for alpha.
    const bool colour_first = !swapped_indices;
    const auto& colour_index = colour_first ? first : second;
    const auto& alpha_index = colour_first ? second : first;
    const int colour_index_width = colour_first ? first_width : second_width;
    const int alpha_index_width = colour_first ? second_width : first_width;
    if (rotation == 0) return any_below_full(ends[3], alpha_index, alpha_index_width, inside);
    // The channel that ends up as alpha is the colour channel rotation - 1.
    return any_below_full(ends[rotation - 1], colour_index, colour_index_width, inside);
}

// Mode 6: one subset, RGBA endpoints of 7 bits and a p-bit each, 4-bit indices.
bool mode6_alpha(Bits& bits, std::uint16_t inside) {
    bits.skip(6 * 7);  // R0, R1, G0, G1, B0, B1
    const unsigned a0 = bits.read(7), a1 = bits.read(7);
    const unsigned p0 = bits.read(1), p1 = bits.read(1);
    const std::array<int, 2> ends = {static_cast<int>(a0 << 1 | p0),
                                     static_cast<int>(a1 << 1 | p1)};
    const std::array<unsigned, 16> index = indices(bits, 4);
    return any_below_full(ends, index, 4, inside);
}

// Mode 7: two subsets, RGBA endpoints of 5 bits and a p-bit each.
bool mode7_may_have_alpha(Bits& bits) {
    bits.skip(6 + 3 * 4 * 5);  // partition, R, G, B endpoints
    std::array<unsigned, 4> alpha{};
    for (unsigned& a : alpha) a = bits.read(5);
    for (unsigned& a : alpha) {
        if (widen(a << 1 | bits.read(1), 6) < 255) return true;
    }
    return false;
}

}  // namespace

bool bc7_block_has_alpha(const std::uint8_t* block, std::uint16_t inside) {
    Bits bits(block);
    int mode = 0;
    while (mode < 8 && bits.read(1) == 0) ++mode;
    switch (mode) {
        case 4:
        case 5:
            return separate_alpha(bits, mode == 4, inside);
        case 6:
            return mode6_alpha(bits, inside);
        case 7:
            return mode7_may_have_alpha(bits);
        case 8:
            return inside != 0;  // reserved: transparent black
        default:
            return false;  // modes 0 to 3: opaque
    }
}

}  // namespace texmint::intake
