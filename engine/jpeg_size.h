// Whether a JPEG file is large enough for the size its frame header states, checked before any
// room is taken for the pixels: a header may claim 16384 x 16384 in a file of 200 bytes, and a
// decoder would then fill a gigabyte with grey for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace texmint::engine {

// The fewest bytes a Huffman-coded JPEG of `width` x `height` holds: every 8 x 8 block of each
// component is coded in some scan, its DC value with one Huffman code of at least one bit.
// The component with the widest sampling has at least a quarter of the image's full-resolution
// blocks (sampling factors go from 1 to 4 each way), so that many bits are a floor for any
// file of that size. (Arithmetic coding has no such floor.)
inline std::uint64_t least_jpeg_bytes(std::uint32_t width, std::uint32_t height) {
    const auto blocks = [](std::uint64_t side, std::uint64_t per_block) {
        return (side + per_block - 1) / per_block;
    };
    const std::uint64_t tall = blocks(width, 8) * blocks(height, 32);
    const std::uint64_t wide = blocks(width, 32) * blocks(height, 8);
    return (tall < wide ? tall : wide) / 8;
}

// Why the file cannot hold an image of that size, or nothing.
inline std::optional<std::string> jpeg_size_problem(std::uint32_t width, std::uint32_t height,
                                                    std::uint64_t file_size, bool arithmetic) {
    if (arithmetic || file_size >= least_jpeg_bytes(width, height)) return std::nullopt;
    return "the file is far too small for its stated size of " + std::to_string(width) + "x" +
           std::to_string(height) + " (truncated?)";
}

}  // namespace texmint::engine
