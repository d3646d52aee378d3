// Up to eight blocks side by side: the unit the encoders work on. One vector lane per block lets
// every step of a fit run for eight blocks at once, with no per-block branching.
#pragma once

#include <cstdint>

namespace texmint::engine::bc {

inline constexpr int kLanes = 8;

struct BlockBatch {
    // Texel t of the block in lane l: R, G, B, A from the low byte up (little-endian RGBA).
    alignas(32) std::uint32_t texel[16][kLanes] = {};
    // Bit t set when texel t lies inside the image; lanes past `count` have no texels.
    std::uint16_t inside[kLanes] = {};
    int count = 0;
};

}  // namespace texmint::engine::bc
