// Resizing and mipmap reduction with the texconv filters. Colour is weighted by alpha, so texels
// that are fully transparent give no colour to their visible neighbours (no dark fringes); where a
// whole neighbourhood is transparent its plain average colour is kept. Edges clamp.
#pragma once

#include <optional>
#include <string_view>

#include "image.h"

namespace texmint::engine {

enum class Filter { kPoint, kLinear, kCubic, kFant, kBox, kTriangle };

// The filter named by a texconv -if value (any letter case), or nothing when there is none.
std::optional<Filter> filter_named(std::string_view name);

// The image scaled to width x height. Shrinking widens the kernel by the scale, so every source
// texel contributes; enlarging interpolates. Uses up to `threads` threads (0 = all).
Image resize(const Image& source, std::uint32_t width, std::uint32_t height, Filter filter,
             unsigned threads = 0);

// The next level of a mipmap chain: half the size, rounded down, never below 1.
Image next_mip_level(const Image& level, Filter filter, unsigned threads = 0);

}  // namespace texmint::engine
