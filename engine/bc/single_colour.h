// Optimal endpoints for blocks of one colour.
//
// For every 8-bit value the tables hold the pair of 5- or 6-bit endpoints whose interpolated colour
// (the 2:1 mix of four-colour blocks, or the midpoint of three-colour blocks) decodes closest to
// it. Channels are independent, so the best pair per channel gives the best block.
#pragma once

#include <cstdint>

#include "color565.h"

namespace texmint::engine::bc {

struct SingleColourFit {
    std::uint16_t c0 = 0, c1 = 0;  // packed endpoints, ordered for the block's mode
    int index = 0;                 // the palette entry every texel takes
    int error = 0;                 // squared error of one texel
};

// Four-colour blocks (c0 > c1, or c0 == c1 when the colour is exact).
SingleColourFit fit_single_colour_four(Rgb colour);
// Three-colour blocks (c0 <= c1), using the midpoint entry.
SingleColourFit fit_single_colour_three(Rgb colour);

}  // namespace texmint::engine::bc
