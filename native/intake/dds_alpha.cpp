// The pixel check of DDS files, as the engine reads their top level: BC1 (DXT1) blocks in
// three-colour mode whose texels use the transparent index, BC2 (DXT2/3) explicit alpha,
// BC3 (DXT4/5) interpolated alpha, BC7 blocks (bc7_alpha.h), and uncompressed texels with an
// alpha mask, through the legacy header or the DX10 one (dds_layout.h). BC4 and BC5 have no
// alpha. Texels of edge blocks that lie outside the image do not count.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "intake/bc7_alpha.h"
#include "intake/dds_layout.h"
#include "intake/pixel_reader.h"

namespace texmint::intake {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Whether a texel of the block decodes to alpha below 255; `inside` has bit i set for the
// texels (row-major) that lie inside the image.
bool block_has_alpha(DdsTexels texels, const std::uint8_t* block, std::uint16_t inside) {
    switch (texels) {
        case DdsTexels::kBC1: {
            const std::uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
            if (c0 > c1) return false;  // four colours, all opaque
            const std::uint32_t indices = le32(block + 4);
            for (int i = 0; i < 16; ++i) {
                if ((inside >> i & 1) && (indices >> (2 * i) & 3) == 3) return true;
            }
            return false;
        }
        case DdsTexels::kBC2:
            for (int i = 0; i < 16; ++i) {
                if ((inside >> i & 1) && ((block[i / 2] >> (4 * (i % 2))) & 15) != 15) return true;
            }
            return false;
        case DdsTexels::kBC3: {
            const auto ramp = bc3_alpha_ramp(block[0], block[1]);
            std::uint64_t indices = 0;
            for (int b = 7; b >= 2; --b) indices = indices << 8 | block[b];
            for (int i = 0; i < 16; ++i, indices >>= 3) {
                if ((inside >> i & 1) && ramp[indices & 7] < 255) return true;
            }
            return false;
        }
        case DdsTexels::kBC7:
            return bc7_block_has_alpha(block, inside);
        default:
            return false;
    }
}

AlphaKnowledge scan_blocks(PixelReader& reader, DdsTexels texels, std::uint32_t width,
                           std::uint32_t height) {
    const std::size_t size = dds_block_bytes(texels);
    const std::uint32_t blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
    std::vector<std::uint8_t> row(blocks_x * size);
    for (std::uint32_t by = 0; by < blocks_y; ++by) {
        if (!reader.read(row)) return std::nullopt;
        const std::uint32_t rows = std::min(4u, height - by * 4);
        const std::uint16_t full = dds_inside_mask(width, 0, rows);
        for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
            const std::uint16_t inside =
                bx + 1 < blocks_x ? full : dds_inside_mask(width, bx, rows);
            if (block_has_alpha(texels, row.data() + bx * size, inside)) return true;
        }
    }
    return false;
}

AlphaKnowledge scan_masked(PixelReader& reader, const DdsLayout& l, std::uint32_t width,
                           std::uint32_t height) {
    const std::size_t bytes = l.bits / 8;
    const std::uint32_t alpha_mask = l.masks[3];
    std::vector<std::uint8_t> row(std::size_t{width} * bytes);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!reader.read(row)) return std::nullopt;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < bytes; ++b)
                v |= std::uint32_t{row[x * bytes + b]} << (8 * b);
            // The engine's widening to 8 bits; below 255 is transparent.
            if (widen_channel(v, alpha_mask) < 255) return true;
        }
    }
    return false;
}

}  // namespace

AlphaKnowledge dds_pixel_alpha(PixelReader& reader) {
    const std::optional<DdsTop> top = read_dds_top(reader);
    if (!top) return std::nullopt;
    switch (top->layout.texels) {
        case DdsTexels::kBC4:
        case DdsTexels::kBC5:
            return false;
        case DdsTexels::kMasked:
            if (top->layout.masks[3] == 0) return false;
            return scan_masked(reader, top->layout, top->width, top->height);
        default:
            return scan_blocks(reader, top->layout.texels, top->width, top->height);
    }
}

}  // namespace texmint::intake
