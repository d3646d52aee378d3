// Resizing and mipmap reduction with the texconv filters. Colour is weighted by alpha, so texels
// that are fully transparent give no colour to their visible neighbours (no dark fringes); where a
// whole neighbourhood is transparent its plain average colour is kept. Edges clamp.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "image.h"
#include "thread_pool.h"

namespace texmint::engine {

enum class Filter { kPoint, kLinear, kCubic, kFant, kBox, kTriangle };

// The filter named by a texconv -if value (any letter case), or nothing when there is none.
std::optional<Filter> filter_named(std::string_view name);
// Every name filter_named knows, in table order, and the name of a filter.
std::vector<std::string_view> filter_names();
std::string_view name_of(Filter filter);

// The weights of a 2:1 reduction with the filter, as resize computes them away from the edges:
// destination texel i takes source texels 2i + first_offset + k with weights[k].
struct HalvingTaps {
    int first_offset = 0;
    std::vector<float> weights;
};
HalvingTaps halving_taps(Filter filter);

// The source texels [first, first + weights.size()) that make one destination texel, with their
// weights (summing to 1).
struct Taps {
    std::uint32_t first = 0;
    std::vector<float> weights;
};
// Every destination texel's taps along a side scaled from source_size to size, as resize takes
// them.
std::vector<Taps> resampling_taps(std::uint32_t source_size, std::uint32_t size, Filter filter);

// The image scaled to width x height. Shrinking widens the kernel by the scale, so every source
// texel contributes; enlarging interpolates. Splits the rows among the pool's threads, or runs on
// the caller without one.
Image resize(const Image& source, std::uint32_t width, std::uint32_t height, Filter filter,
             ThreadPool* pool = nullptr);

}  // namespace texmint::engine
