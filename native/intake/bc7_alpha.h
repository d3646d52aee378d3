// Whether a BC7 block decodes to a texel with alpha below 255.
#pragma once

#include <cstdint>

namespace texmint::intake {

// `inside` has bit i set for the texels (row-major) that lie inside the image. Modes 0 to 3
// carry no alpha; modes 4 to 6 are decoded exactly (rotation included); mode 7, whose texels
// split into two subsets by a partition table, counts as transparent unless all four of its
// alpha endpoints are opaque. The reserved mode decodes to transparent black.
bool bc7_block_has_alpha(const std::uint8_t* block, std::uint16_t inside);

}  // namespace texmint::intake
