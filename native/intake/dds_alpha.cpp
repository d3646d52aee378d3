// The pixel check of DDS files, as the engine reads their top level: BC1 (DXT1) blocks in
// three-colour mode whose texels use the transparent index, BC2 (DXT2/3) explicit alpha,
// BC3 (DXT4/5) interpolated alpha, BC7 blocks (bc7_alpha.h), and uncompressed texels with an
// alpha mask, through the legacy header or the DX10 one. BC4 and BC5 have no alpha. Texels of edge
// blocks that lie outside the image do not count.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "intake/bc7_alpha.h"
#include "intake/pixel_reader.h"

namespace texmint::intake {
namespace {

constexpr std::size_t kLegacyHeader = 128;
constexpr std::size_t kDx10Header = kLegacyHeader + 20;
constexpr std::uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40,
                        kLuminance = 0x20000, kBumpDuDv = 0x80000;

enum class Texels { kBC1, kBC2, kBC3, kNoAlphaBlocks8, kNoAlphaBlocks16, kBC7, kMasked };

struct Layout {
    Texels texels;
    std::uint32_t bits = 0;        // of masked texels
    std::uint32_t alpha_mask = 0;  // of masked texels; 0: opaque
};

constexpr std::uint32_t fourcc(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

struct FourCCEntry {
    std::uint32_t code;
    Texels texels;
};
constexpr FourCCEntry kFourCCs[] = {
    {fourcc("DXT1"), Texels::kBC1},
    {fourcc("DXT2"), Texels::kBC2},
    {fourcc("DXT3"), Texels::kBC2},
    {fourcc("DXT4"), Texels::kBC3},
    {fourcc("DXT5"), Texels::kBC3},
    {fourcc("ATI1"), Texels::kNoAlphaBlocks8},
    {fourcc("BC4U"), Texels::kNoAlphaBlocks8},
    {fourcc("BC4S"), Texels::kNoAlphaBlocks8},
    {fourcc("ATI2"), Texels::kNoAlphaBlocks16},
    {fourcc("BC5U"), Texels::kNoAlphaBlocks16},
    {fourcc("BC5S"), Texels::kNoAlphaBlocks16},
};

struct DxgiEntry {
    std::uint32_t first, last;  // a range of DXGI_FORMAT values (typeless, unorm, srgb...)
    Layout layout;
};
constexpr DxgiEntry kDxgiFormats[] = {
    {70, 72, {Texels::kBC1}},
    {73, 75, {Texels::kBC2}},
    {76, 78, {Texels::kBC3}},
    {79, 81, {Texels::kNoAlphaBlocks8}},
    {82, 84, {Texels::kNoAlphaBlocks16}},
    {97, 99, {Texels::kBC7}},
    {27, 29, {Texels::kMasked, 32, 0xFF000000}},
    {87, 87, {Texels::kMasked, 32, 0xFF000000}},
    {90, 91, {Texels::kMasked, 32, 0xFF000000}},
    {88, 88, {Texels::kMasked, 32, 0}},
    {92, 93, {Texels::kMasked, 32, 0}},
    {49, 50, {Texels::kMasked, 16, 0}},
    {60, 61, {Texels::kMasked, 8, 0}},
    {65, 65, {Texels::kMasked, 8, 0xFF}},
};

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::optional<Layout> dx10_layout(std::uint32_t format) {
    for (const auto& entry : kDxgiFormats) {
        if (format >= entry.first && format <= entry.last) return entry.layout;
    }
    return std::nullopt;
}

std::optional<Layout> legacy_layout(const std::uint8_t* head) {
    const std::uint32_t flags = le32(head + 80), code = le32(head + 84), bits = le32(head + 88);
    if (flags & kFourCC) {
        for (const auto& entry : kFourCCs) {
            if (entry.code == code) return Layout{entry.texels};
        }
        return std::nullopt;
    }
    if (flags & kBumpDuDv) return std::nullopt;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    if (!(flags & (kRgb | kLuminance | kAlphaOnly))) return std::nullopt;
    const bool alpha = (flags & kAlphaPixels) || (flags & kAlphaOnly);
    return Layout{Texels::kMasked, bits, alpha ? le32(head + 104) : 0};
}

std::size_t block_bytes(Texels texels) {
    return texels == Texels::kBC1 || texels == Texels::kNoAlphaBlocks8 ? 8 : 16;
}

std::uint64_t level_bytes(const Layout& l, std::uint32_t width, std::uint32_t height) {
    if (l.texels == Texels::kMasked) return std::uint64_t{width} * height * (l.bits / 8);
    return std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * block_bytes(l.texels);
}

std::uint64_t chain_bytes(const Layout& l, std::uint32_t width, std::uint32_t height,
                          std::uint32_t levels) {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < levels; ++i) {
        total += level_bytes(l, width, height);
        width = std::max(1u, width / 2), height = std::max(1u, height / 2);
    }
    return total;
}

// The eight alpha values of a BC3 alpha block with endpoints a0, a1.
std::array<int, 8> alpha_ramp(int a0, int a1) {
    std::array<int, 8> v{a0, a1};
    if (a0 > a1) {
        for (int k = 1; k < 7; ++k) v[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
    } else {
        for (int k = 1; k < 5; ++k) v[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
        v[6] = 0;
        v[7] = 255;
    }
    return v;
}

// Whether a texel of the block decodes to alpha below 255; `inside` has bit i set for the
// texels (row-major) that lie inside the image.
bool block_has_alpha(Texels texels, const std::uint8_t* block, std::uint16_t inside) {
    switch (texels) {
        case Texels::kBC1: {
            const std::uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
            if (c0 > c1) return false;  // four colours, all opaque
            const std::uint32_t indices = le32(block + 4);
            for (int i = 0; i < 16; ++i) {
                if ((inside >> i & 1) && (indices >> (2 * i) & 3) == 3) return true;
            }
            return false;
        }
        case Texels::kBC2:
            for (int i = 0; i < 16; ++i) {
                if ((inside >> i & 1) && ((block[i / 2] >> (4 * (i % 2))) & 15) != 15) return true;
            }
            return false;
        case Texels::kBC3: {
            const auto ramp = alpha_ramp(block[0], block[1]);
            std::uint64_t indices = 0;
            for (int b = 7; b >= 2; --b) indices = indices << 8 | block[b];
            for (int i = 0; i < 16; ++i, indices >>= 3) {
                if ((inside >> i & 1) && ramp[indices & 7] < 255) return true;
            }
            return false;
        }
        case Texels::kBC7:
            return bc7_block_has_alpha(block, inside);
        default:
            return false;
    }
}

// The texels of a block row `rows` high and of block `bx` that lie inside the image.
std::uint16_t inside_mask(std::uint32_t width, std::uint32_t bx, std::uint32_t rows) {
    const std::uint32_t columns = std::min(4u, width - bx * 4);
    std::uint16_t mask = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < columns; ++x) mask |= std::uint16_t(1u << (y * 4 + x));
    }
    return mask;
}

AlphaKnowledge scan_blocks(PixelReader& reader, Texels texels, std::uint32_t width,
                           std::uint32_t height) {
    const std::size_t size = block_bytes(texels);
    const std::uint32_t blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
    std::vector<std::uint8_t> row(blocks_x * size);
    for (std::uint32_t by = 0; by < blocks_y; ++by) {
        if (!reader.read(row)) return std::nullopt;
        const std::uint32_t rows = std::min(4u, height - by * 4);
        const std::uint16_t full = inside_mask(width, 0, rows);
        for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
            const std::uint16_t inside = bx + 1 < blocks_x ? full : inside_mask(width, bx, rows);
            if (block_has_alpha(texels, row.data() + bx * size, inside)) return true;
        }
    }
    return false;
}

AlphaKnowledge scan_masked(PixelReader& reader, const Layout& l, std::uint32_t width,
                           std::uint32_t height) {
    const std::size_t bytes = l.bits / 8;
    const int shift = std::countr_zero(l.alpha_mask);
    const std::uint64_t max = l.alpha_mask >> shift;
    std::vector<std::uint8_t> row(std::size_t{width} * bytes);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!reader.read(row)) return std::nullopt;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < bytes; ++b)
                v |= std::uint32_t{row[x * bytes + b]} << (8 * b);
            // The engine's widening to 8 bits; below 255 is transparent.
            if ((((v & l.alpha_mask) >> shift) * 255 + max / 2) / max < 255) return true;
        }
    }
    return false;
}

}  // namespace

AlphaKnowledge dds_pixel_alpha(PixelReader& reader) {
    std::array<std::uint8_t, kDx10Header> head{};
    const std::size_t got =
        static_cast<std::size_t>(std::min<std::uint64_t>(reader.size(), kLegacyHeader));
    if (got < kLegacyHeader || !reader.read(std::span(head).first(kLegacyHeader))) {
        return std::nullopt;
    }
    if (le32(&head[0]) != fourcc("DDS ") || le32(&head[4]) != 124 || le32(&head[76]) != 32) {
        return std::nullopt;
    }
    const std::uint32_t height = le32(&head[12]), width = le32(&head[16]);
    if (!engine_reads_size(width, height)) return std::nullopt;
    const bool dx10 = (le32(&head[80]) & kFourCC) && le32(&head[84]) == fourcc("DX10");
    std::optional<Layout> layout;
    if (dx10) {
        if (!reader.read(std::span(head).subspan(kLegacyHeader))) return std::nullopt;
        layout = dx10_layout(le32(&head[kLegacyHeader]));
    } else {
        layout = legacy_layout(head.data());
    }
    if (!layout) return std::nullopt;
    const std::uint32_t levels = std::max<std::uint32_t>(1, le32(&head[28]));
    if (levels > std::bit_width(std::max(width, height))) return std::nullopt;
    if (!reader.has(chain_bytes(*layout, width, height, levels))) return std::nullopt;
    switch (layout->texels) {
        case Texels::kNoAlphaBlocks8:
        case Texels::kNoAlphaBlocks16:
            return false;
        case Texels::kMasked:
            if (layout->alpha_mask == 0) return false;
            return scan_masked(reader, *layout, width, height);
        default:
            return scan_blocks(reader, layout->texels, width, height);
    }
}

}  // namespace texmint::intake
