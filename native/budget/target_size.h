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

// `source` with both sides halved together (each rounded down, never below 1) until the
// longer one is at most `limit`: one of the source's own mipmap levels, its aspect ratio kept.
// A source within the limit comes back as it is; nothing is ever made larger.
Size shrunk_to(Size source, std::uint32_t limit);

// The output's size for a source of `source` pixels under a resolution choice (the custom
// sides count only with Resolution::kCustom): presets ask for squares, kPow2 for the engine's
// power-of-two sides, the "Up to" choices for shrunk_to. Nothing when the source's size is not
// known (or zero, or more than the engine reads) or the engine would refuse the request.
std::optional<Size> target_size(std::optional<Size> source, Resolution resolution,
                                std::uint32_t custom_width = 0, std::uint32_t custom_height = 0);

}  // namespace texmint::budget
