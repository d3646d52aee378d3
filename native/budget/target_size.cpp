#include "budget/target_size.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace texmint::budget {
namespace {

bool readable(Size size) {
    return size.width != 0 && size.height != 0 && size.width <= kMaxSide && size.height <= kMaxSide;
}

// The engine's -pow2: the larger side becomes the largest power of two not above it; the
// other the power of two whose aspect ratio comes closest to the original's, the larger one
// on a tie. The same floating-point steps as the engine, so that ties fall the same way.
Size fit_power_of_two(Size size) {
    const bool wide = size.width > size.height;
    const std::uint32_t larger = wide ? size.width : size.height;
    const std::uint32_t smaller = wide ? size.height : size.width;
    const std::uint32_t big = std::bit_floor(std::min(larger, kMaxSide));
    const double aspect = double(larger) / double(smaller);
    std::uint32_t best = big;
    double best_score = std::numeric_limits<double>::infinity();
    for (std::uint32_t p = big; p >= 1; p /= 2) {
        const double score = std::fabs(double(big) / double(p) - aspect);
        if (score < best_score) best_score = score, best = p;
    }
    return wide ? Size{big, best} : Size{best, big};
}

}  // namespace

Size shrunk_to(Size source, std::uint32_t limit) {
    Size size = source;
    while (std::max(size.width, size.height) > std::max(limit, 1u)) {
        size = {std::max(1u, size.width / 2), std::max(1u, size.height / 2)};
    }
    return size;
}

std::optional<Size> target_size(std::optional<Size> source, Resolution resolution,
                                std::uint32_t custom_width, std::uint32_t custom_height) {
    if (!source || !readable(*source)) return std::nullopt;
    if (const std::optional<std::uint32_t> edge = preset_edge(resolution)) {
        return Size{*edge, *edge};
    }
    if (const std::optional<std::uint32_t> limit = shrink_limit(resolution)) {
        return shrunk_to(*source, *limit);
    }
    switch (resolution) {
        case Resolution::kCustom: {
            const Size asked{custom_width, custom_height};
            if (!readable(asked)) return std::nullopt;  // the engine refuses -w/-h outside 1..max
            return asked;
        }
        case Resolution::kPow2:
            return fit_power_of_two(*source);
        default:
            return *source;
    }
}

}  // namespace texmint::budget
