#include "sizes.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "image.h"

namespace texmint::engine {
namespace {

Size fit_power_of_two(Size size) {
    const bool wide = size.width > size.height;
    const std::uint32_t larger = wide ? size.width : size.height;
    const std::uint32_t smaller = wide ? size.height : size.width;
    const std::uint32_t big = std::bit_floor(std::min(larger, kMaxSide));
    const double aspect = double(larger) / double(smaller);
    std::uint32_t best = big;
    double best_score = INFINITY;
    for (std::uint32_t p = big; p >= 1; p /= 2) {
        const double score = std::fabs(double(big) / double(p) - aspect);
        if (score < best_score) best_score = score, best = p;
    }
    return wide ? Size{big, best} : Size{best, big};
}

}  // namespace

Size target_size(Size source, const SizeRequest& request) {
    Size size{request.width.value_or(source.width), request.height.value_or(source.height)};
    size.width = std::min(size.width, kMaxSide);
    size.height = std::min(size.height, kMaxSide);
    return request.power_of_two ? fit_power_of_two(size) : size;
}

std::uint32_t full_mip_count(Size top) {
    return std::bit_width(std::max(top.width, top.height));
}

}  // namespace texmint::engine
