// Colour blocks whose values are sRGB-encoded: the block's light kept.
//
// Palette colours fitted for the least squared error of the stored values trade light for
// accuracy where a block's colours do not lie on a line (bright orange between white and dark
// red reads as a darker brown): a level of such blocks looks darker at a distance than the
// level above it. A block whose mean linear luminance, as its texels decode, strays from theirs
// by more than 2% (and by more than one and a half stored steps of every texel would move it:
// less is the grid's own noise) gets the endpoints that bring it back within 1% for the least
// squared error: the least-squares step that buys the missing light most cheaply, snapped to
// the 5:6:5 grid, then single-level endpoint moves.
#pragma once

#include <cstdint>

namespace texmint::engine::bc {

// `block`: the colour block (8 bytes) fitted to the 16 texels of `rgba`; `fit` marks the
// texels whose colour counts (each alike, as in the fit), `transparent` those that decode
// transparent (BC1: they keep entry 3). `four_only`: BC3's colour half. Rewrites `block` when
// it changes it.
void keep_mean_light(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
                     bool four_only, std::uint8_t block[8]);

}  // namespace texmint::engine::bc
