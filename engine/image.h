// The engine's one pixel container: 8-bit RGBA, rows top to bottom, tightly packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace texmint::engine {

// The largest side the engine reads or writes (Direct3D 11's texture limit). Fuzzing builds lower
// it so that a lying header cannot make every run allocate a gigabyte.
#ifndef TEXMINT_ENGINE_MAX_SIDE
#define TEXMINT_ENGINE_MAX_SIDE 16384
#endif
inline constexpr std::uint32_t kMaxSide = TEXMINT_ENGINE_MAX_SIDE;

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    std::size_t texel_count() const { return std::size_t{width} * height; }
};

// An image of the given size with every byte zero.
Image make_image(std::uint32_t width, std::uint32_t height);

// Why a header's dimensions cannot be decoded (zero, or a side above kMaxSide), or nothing when
// they are fine.
std::optional<std::string> dimension_problem(std::uint64_t width, std::uint64_t height);

}  // namespace texmint::engine
