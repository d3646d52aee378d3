// Colour blocks that hold unit vectors (a normal map's x, y, z in red, green and blue, each
// component c kept as (c + 1) / 2): the vectors' length kept.
//
// A block's palette lies on the chord between its endpoints, and where the block's vectors
// spread over a cone the least-squares endpoints come to lie inside it: every entry shorter
// than a unit vector, so the surface lights darker. A block whose vectors decode shorter than
// 0.98 on average is scaled out from the origin until their mean length is 1 (which leaves their
// directions as they were), snapped to the 5:6:5 grid, then moved a level at a time while that
// brings the mean length within 0.01 of 1 or, once there, lowers the angle to the texels' vectors.
#pragma once

#include <cstdint>

namespace texmint::engine::bc {

// `block`: the colour block (8 bytes) fitted to the 16 texels of `rgba`; `fit` marks the
// texels that count, `transparent` those that decode transparent (BC1: they keep entry 3).
// `four_only`: BC3's colour half. Rewrites `block` when it changes it.
void keep_unit_length(const std::uint8_t rgba[64], std::uint16_t fit, std::uint16_t transparent,
                      bool four_only, std::uint8_t block[8]);

}  // namespace texmint::engine::bc
