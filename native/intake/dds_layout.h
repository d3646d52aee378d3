// How a DDS file stores its texels (blocks, or uncompressed texels with channel masks), through
// the legacy header or the DX10 one, and its top level as the engine finds it. Shared by the
// pixel check, the decoding for the pixel statistics and the comparison of results.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "intake/pixel_reader.h"

namespace texmint::intake {

enum class DdsTexels { kBC1, kBC2, kBC3, kBC4, kBC5, kBC7, kMasked };

struct DdsLayout {
    DdsTexels texels = DdsTexels::kMasked;
    std::uint32_t bits = 0;                // of masked texels
    std::array<std::uint32_t, 4> masks{};  // R, G, B, A of masked texels; 0: the channel is absent
    bool luminance = false;                // masked texels: red's value stands for all three
    bool premultiplied = false;            // DXT2, DXT4: colour stored times alpha
    bool signed_values = false;            // BC4S, BC5S: values of -1 to 1
};

struct DdsTop {
    DdsLayout layout;
    std::uint32_t width = 0, height = 0;
};

// The layout a legacy header (its first 128 bytes) describes; nothing for another format.
std::optional<DdsLayout> legacy_dds_layout(const std::uint8_t* head);

// The layout of a DX10 header's DXGI format; nothing for another format. Without
// `engine_only` also the 16-bit formats the engine does not read (B5G6R5, B5G5R5A1, B4G4R4A4).
std::optional<DdsLayout> dx10_dds_layout(std::uint32_t format, bool engine_only);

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
