// The size of the output's top level, and how many mipmap levels fit below it.
#pragma once

#include <cstdint>
#include <optional>

namespace texmint::engine {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

struct SizeRequest {
    std::optional<std::uint32_t> width;   // -w: replaces the source's width
    std::optional<std::uint32_t> height;  // -h: replaces the source's height
    bool power_of_two = false;            // -pow2
};

// -w and -h first, then sides above the largest texture side are clamped to it, then -pow2: the
// larger side becomes the largest power of two not above it, the other the power of two whose
// aspect ratio comes closest to the original (the larger one on a tie).
Size target_size(Size source, const SizeRequest& request);

// Levels of a full chain down to 1x1, halving with rounding down: 1 + floor(log2(larger side)).
std::uint32_t full_mip_count(Size top);

}  // namespace texmint::engine
