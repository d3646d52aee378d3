#include "budget/target_size.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace texmint::budget {
namespace {

constexpr std::array<std::string_view, 4> kSquarePresets = {"512", "1024", "2048", "4096"};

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

Resolution resolution_from_text(std::string_view text, std::uint32_t custom_width,
                                std::uint32_t custom_height) {
    for (std::string_view preset : kSquarePresets) {
        if (text == preset) {
            std::uint32_t edge = 0;
            for (char digit : preset) edge = edge * 10 + static_cast<std::uint32_t>(digit - '0');
            return {ResolutionKind::kSquare, edge, edge};
        }
    }
    if (text == "custom") return {ResolutionKind::kCustom, custom_width, custom_height};
    if (text == "pow2") return {ResolutionKind::kPow2, 0, 0};
    return {};
}

std::optional<Size> target_size(std::optional<Size> source, const Resolution& resolution) {
    if (!source || !readable(*source)) return std::nullopt;
    switch (resolution.kind) {
        case ResolutionKind::kOriginal:
            return *source;
        case ResolutionKind::kSquare:
        case ResolutionKind::kCustom: {
            const Size asked{resolution.width, resolution.height};
            if (!readable(asked)) return std::nullopt;  // the engine refuses -w/-h outside 1..max
            return asked;
        }
        case ResolutionKind::kPow2:
            return fit_power_of_two(*source);
    }
    return std::nullopt;
}

}  // namespace texmint::budget
