// Alpha-test coverage: the share of a level's texels that an alpha test with a reference value
// keeps, and the alpha scale that gives a lower level the top level's share.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"
#include "wide_image.h"

namespace texmint::engine {

// The share (0 to 1) of the level's texels whose alpha is at least `threshold`.
double coverage_of(const Image& level, std::uint8_t threshold);

// For every 16-bit alpha value (the index), the 8-bit alpha it is written as in `level` so that
// as near `share` of its texels as can be reach `threshold`: the alpha scaled by one factor (the
// one nearest 1 that does it), clamped to 1, with the values above the cut at or over the
// threshold and those below it under.
// Whenever `share` is above 0 at least one texel with some alpha is covered, so a cutout never
// vanishes; texels without alpha stay without. `alpha` is the level's alpha channel.
std::vector<std::uint8_t> coverage_alpha_table(const WideImage& level, int alpha, double share,
                                               std::uint8_t threshold);

}  // namespace texmint::engine
