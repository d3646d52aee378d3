// The size of the top level the engine writes for a source under a resolution choice,
// decided exactly as the engine decides it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace texmint::budget {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The largest side the engine reads or writes; a source above it is refused, and so is a
// requested side of 0 or above it.
inline constexpr std::uint32_t kMaxSide = 16384;

// How the output's size is chosen.
enum class ResolutionKind {
    kOriginal,  // the source's size
    kSquare,    // a square of `width` (the presets 512, 1024, 2048, 4096)
    kPow2,      // power-of-two sides by the engine's own rule
    kCustom,    // `width` x `height` as given
};

struct Resolution {
    ResolutionKind kind = ResolutionKind::kOriginal;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The resolution texts of a texture's settings: "original", "512", "1024", "2048", "4096",
// "pow2", "custom" (with the custom sides); any other text asks for nothing, like "original".
Resolution resolution_from_text(std::string_view text, std::uint32_t custom_width,
                                std::uint32_t custom_height);

// The output's size for a source of `source` pixels; nothing when the source's size is not
// known (or zero, or more than the engine reads) or the engine would refuse the request.
std::optional<Size> target_size(std::optional<Size> source, const Resolution& resolution);

}  // namespace texmint::budget
