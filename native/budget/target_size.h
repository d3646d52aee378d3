// The size of the top level the engine writes for a source under a resolution choice,
// decided exactly as the engine decides it.
#pragma once

#include <cstdint>
#include <optional>

#include "records/choices.h"

namespace texmint::budget {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The largest side the engine reads or writes; a source above it is refused, and so is a
// requested side of 0 or above it.
inline constexpr std::uint32_t kMaxSide = 16384;

// The output's size for a source of `source` pixels under a resolution choice (the custom
// sides count only with Resolution::kCustom): presets ask for squares, kPow2 for the engine's
// power-of-two sides. Nothing when the source's size is not known (or zero, or more than the
// engine reads) or the engine would refuse the request.
std::optional<Size> target_size(std::optional<Size> source, Resolution resolution,
                                std::uint32_t custom_width = 0, std::uint32_t custom_height = 0);

}  // namespace texmint::budget
