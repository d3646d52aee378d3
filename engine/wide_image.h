// Levels kept between mipmap steps at 16 bits per channel, and the filter that makes one level
// from another at that precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "resample.h"
#include "thread_pool.h"

namespace texmint::engine {

// `channels` values per texel, 0 to 65535 standing for 0 to 1, rows top to bottom.
struct WideImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;
    std::vector<std::uint16_t> values;

    std::size_t texel_count() const { return std::size_t{width} * height; }
};

inline constexpr int kMaxWideChannels = 5;

// A level to filter, read a row at a time as values of 0 to 1: `read(y, out)` writes row y's
// width * channels values, texel by texel. It may be called for the same row more than once and
// from several threads at once.
struct LevelRows {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;
    std::function<void(std::uint32_t y, float* out)> read;
};

LevelRows rows_of(const WideImage& image);

// The level scaled to width x height with the filter's taps (as resize takes them), edges
// clamped. With `alpha_weighted` the level is RGBA and colour is weighted by alpha, as resize
// weights it (a neighbourhood with no alpha keeps its plain average); otherwise every channel is
// filtered alone. Splits the rows among the pool's threads, or runs on the caller.
WideImage filter_wide(const LevelRows& source, std::uint32_t width, std::uint32_t height,
                      Filter filter, bool alpha_weighted, ThreadPool* pool);

// The level below `source` as 2 x 2 box averages: each side halves exactly (it is even, or 1 and
// stays 1). The same values as filter_wide with a box filter, in one pass that reads every source
// row once.
WideImage halve_wide(const LevelRows& source, bool alpha_weighted, ThreadPool* pool);

// Whether halve_wide can make the level below a level of these sides.
inline bool halves_exactly(std::uint32_t width, std::uint32_t height) {
    return (width == 1 || width % 2 == 0) && (height == 1 || height % 2 == 0);
}

}  // namespace texmint::engine
