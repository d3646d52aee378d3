// The top level of a DDS file as the engine finds it: how its texels are stored (blocks, or
// uncompressed texels with channel masks), through the legacy header or the DX10 one. Shared by
// the pixel check and the decoding for the pixel statistics.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "intake/pixel_reader.h"

namespace texmint::intake {

enum class DdsTexels { kBC1, kBC2, kBC3, kNoAlphaBlocks8, kNoAlphaBlocks16, kBC7, kMasked };

struct DdsLayout {
    DdsTexels texels = DdsTexels::kMasked;
    std::uint32_t bits = 0;                // of masked texels
    std::array<std::uint32_t, 4> masks{};  // R, G, B, A of masked texels; 0: the channel is absent
    bool luminance = false;                // masked texels: red's value stands for all three
    bool premultiplied = false;            // DXT2, DXT4: colour stored times alpha
};

struct DdsTop {
    DdsLayout layout;
    std::uint32_t width = 0, height = 0;
};

// Reads the header; the reader then stands at the top level's first byte. Nothing when the file
// is not a DDS the engine reads (its format, its size, a mip chain the file does not hold).
std::optional<DdsTop> read_dds_top(PixelReader& reader);

// The bytes of one block (8 or 16) of a block format.
std::size_t dds_block_bytes(DdsTexels texels);

// The eight alpha values of a BC3 alpha block with endpoints a0, a1.
std::array<int, 8> bc3_alpha_ramp(int a0, int a1);

// The texels of block `bx` of a block row `rows` high that lie inside an image `width` wide
// (bit i for texel i, row-major).
std::uint16_t dds_inside_mask(std::uint32_t width, std::uint32_t bx, std::uint32_t rows);

// An uncompressed channel widened to 8 bits as the engine widens it.
// `mask` is not 0.
inline std::uint8_t widen_channel(std::uint32_t value, std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const std::uint64_t max = mask >> shift;
    return static_cast<std::uint8_t>((((value & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace texmint::intake
