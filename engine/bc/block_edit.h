// Finished colour blocks opened up again: for the refinements that change a block's endpoints
// after its fit, by a measure of their own, and write it back.
#pragma once

#include <array>
#include <cstdint>

#include "color565.h"
#include "colour_fit.h"

namespace texmint::engine::bc {

// A colour block as endpoints and the way its palette reads; its indices follow from its texels.
struct EditableBlock {
    QuantEndpoints ends;      // `a` heads entry 0 as the block is written
    bool four_colour = true;  // four colours, or three (midpoint, entry 3 transparent black)
    bool four_only = false;   // BC3's colour half: four colours whatever the endpoints' order
    friend bool operator==(const EditableBlock&, const EditableBlock&) = default;
};

// The block's palette as a decoder reads it, with the endpoints in the order written.
struct LaidOut {
    std::uint16_t c0 = 0, c1 = 0;
    Palette palette;
    int entries = 4;  // the entries an opaque texel may take: 4, or 3 when entry 3 is transparent
    bool swapped = false;  // c0 is the block's `b`
};

struct OpenedBlock {
    EditableBlock block;
    std::array<std::uint8_t, 16> index{};
};

// Reads the 8 bytes of a colour block (BC1, or BC3's colour half with `four_only`).
OpenedBlock open_colour_block(const std::uint8_t bytes[8], bool four_only);

// Orders the endpoints for the block's mode (c0 > c1 for BC1's four colours, c0 <= c1 for three).
// Equal endpoints in BC1 read as three colours, all of them the endpoints' colour.
LaidOut lay_out(const EditableBlock& block);

// Gives every texel of `fit` its nearest entry of the palette (the first of equals) and every
// texel of `transparent` entry 3; returns the squared error of the fitted texels.
int match_texels(const LaidOut& laid, const std::uint8_t rgba[64], std::uint16_t fit,
                 std::uint16_t transparent, std::uint8_t index[16]);

void write_colour_block(const LaidOut& laid, const std::uint8_t index[16], std::uint8_t out[8]);

// The widened 8-bit value of each endpoint channel.
std::array<float, 3> endpoint_values(const std::array<int, 3>& levels);

// The share of the block's endpoint `a` in each entry of its laid-out palette (entry 3 of three
// colours, transparent black, has none).
std::array<float, 4> shares_of_a(const LaidOut& laid);

// Single-level moves of the six endpoint channels, kept while they make `score` smaller (any
// type with operator<), `passes` times over the six unless a pass moves nothing. `score` takes
// an EditableBlock; `best` is the score of `block`.
template <class Score, class Key>
EditableBlock climb_endpoints(EditableBlock block, Key& best, const Score& score, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        bool moved = false;
        for (int e = 0; e < 6; ++e) {
            const int c = e % 3, top = c == 1 ? 63 : 31;
            for (const int step : {-1, 1}) {
                EditableBlock next = block;
                int& level = e < 3 ? next.ends.a[c] : next.ends.b[c];
                level += step;
                if (level < 0 || level > top) continue;
                const Key key = score(next);
                if (key < best) {
                    best = key, block = next, moved = true;
                    break;
                }
            }
        }
        if (!moved) break;
    }
    return block;
}

}  // namespace texmint::engine::bc
