/*
 * Turns a DDS header into a layout: the texel format, channel masks and flags that the decoders
 * and the alpha check work from. read_dds_top reads the legacy header, then takes the layout
 * either from its pixel format fields or, when the code there is DX10, from the format number in
 * the extra header. It accepts the file only if the size, the level count and the bytes of the
 * whole mip chain hold up, and leaves the reader just past the headers, at the top level's texels.
 * The remaining functions are the block arithmetic shared with the decoders.
 */
#include "intake/dds_layout.h"

#include <algorithm>
#include <bit>

namespace texmint::intake {
namespace {

constexpr std::size_t kLegacyHeader = 128;
constexpr std::size_t kDx10Header = kLegacyHeader + 20;
// Bits of the pixel format's flags, the field at byte 80 of the file.
constexpr std::uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40,
                        kLuminance = 0x20000, kBumpDuDv = 0x80000;

// Packs the characters in the byte order le32 reads, so a code compares directly with a header
// field: "DXT1" is 0x31545844. The step through uint8_t keeps a negative char from spreading its
// sign over the upper bits.
constexpr std::uint32_t fourcc(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

struct FourCCEntry {
    std::uint32_t code;
    DdsTexels texels;
    bool premultiplied = false;
    bool signed_values = false;
};
constexpr FourCCEntry kFourCCs[] = {
    {fourcc("DXT1"), DdsTexels::kBC1},
    {fourcc("DXT2"), DdsTexels::kBC2, true},
    {fourcc("DXT3"), DdsTexels::kBC2},
    {fourcc("DXT4"), DdsTexels::kBC3, true},
    {fourcc("DXT5"), DdsTexels::kBC3},
    {fourcc("ATI1"), DdsTexels::kBC4},
    {fourcc("BC4U"), DdsTexels::kBC4},
    {fourcc("BC4S"), DdsTexels::kBC4, false, true},
    {fourcc("ATI2"), DdsTexels::kBC5},
    {fourcc("BC5U"), DdsTexels::kBC5},
    {fourcc("BC5S"), DdsTexels::kBC5, false, true},
};

constexpr std::array<std::uint32_t, 4> kRgbaMasks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr std::array<std::uint32_t, 4> kBgraMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr std::array<std::uint32_t, 4> kBgrxMasks = {0xFF0000, 0xFF00, 0xFF, 0};

struct DxgiEntry {
    std::uint32_t first, last;  // a range of DXGI_FORMAT values (typeless, unorm, srgb...)
    DdsLayout layout;
    // Entries with false are found only by callers of dx10_dds_layout that pass engine_only as
    // false; read_dds_top passes true.
    bool engine = true;  // the engine reads it too
};
constexpr DdsLayout kSignedBC4{DdsTexels::kBC4, 0, {}, false, false, true};
constexpr DdsLayout kSignedBC5{DdsTexels::kBC5, 0, {}, false, false, true};
// The ranges don't overlap, so the order of the entries has no effect on a lookup.
constexpr DxgiEntry kDxgiFormats[] = {
    {70, 72, {DdsTexels::kBC1}},
    {73, 75, {DdsTexels::kBC2}},
    {76, 78, {DdsTexels::kBC3}},
    {79, 80, {DdsTexels::kBC4}},
    {81, 81, kSignedBC4},
    {82, 83, {DdsTexels::kBC5}},
    {84, 84, kSignedBC5},
    {97, 99, {DdsTexels::kBC7}},
    {27, 29, {DdsTexels::kMasked, 32, kRgbaMasks}},
    {87, 87, {DdsTexels::kMasked, 32, kBgraMasks}},
    {90, 91, {DdsTexels::kMasked, 32, kBgraMasks}},
    {88, 88, {DdsTexels::kMasked, 32, kBgrxMasks}},
    {92, 93, {DdsTexels::kMasked, 32, kBgrxMasks}},
    {49, 50, {DdsTexels::kMasked, 16, {0xFF, 0xFF00, 0, 0}}},
    {60, 61, {DdsTexels::kMasked, 8, {0xFF, 0, 0, 0}}},
    {65, 65, {DdsTexels::kMasked, 8, {0, 0, 0, 0xFF}}},
    {85, 85, {DdsTexels::kMasked, 16, {0xF800, 0x7E0, 0x1F, 0}}, false},
    {86, 86, {DdsTexels::kMasked, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}}, false},
    {115, 115, {DdsTexels::kMasked, 16, {0xF00, 0xF0, 0xF, 0xF000}}, false},
};

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

std::optional<DdsLayout> dx10_dds_layout(std::uint32_t format, bool engine_only) {
    for (const auto& entry : kDxgiFormats) {
        if (format >= entry.first && format <= entry.last && (entry.engine || !engine_only)) {
            return entry.layout;
        }
    }
    return std::nullopt;
}

// `head` starts at the file's first byte and must hold at least 108 bytes, as the alpha mask ends
// there.
std::optional<DdsLayout> legacy_dds_layout(const std::uint8_t* head) {
    const std::uint32_t flags = le32(head + 80), code = le32(head + 84), bits = le32(head + 88);
    // A four-character code takes precedence over bit count and masks, which are then not looked
    // at; an unlisted code, DX10 included, gives no layout.
    if (flags & kFourCC) {
        for (const auto& entry : kFourCCs) {
            if (entry.code == code) {
                DdsLayout layout{entry.texels};
                layout.premultiplied = entry.premultiplied;
                layout.signed_values = entry.signed_values;
                return layout;
            }
        }
        return std::nullopt;
    }
    if (flags & kBumpDuDv) return std::nullopt;
    // Only whole-byte texels of up to four bytes pass, because the decoders step by bits / 8 and
    // gather a texel in 32 bits.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    if (!(flags & (kRgb | kLuminance | kAlphaOnly))) return std::nullopt;
    // The alpha mask counts only when a flag declares alpha. Otherwise it becomes 0, which the
    // decoders take as opaque whatever the header holds there.
    const bool alpha = (flags & kAlphaPixels) || (flags & kAlphaOnly);
    DdsLayout layout{
        DdsTexels::kMasked,
        bits,
        {le32(head + 92), le32(head + 96), le32(head + 100), alpha ? le32(head + 104) : 0}};
    // An alpha-only texel has no colour, so leftover colour masks are cleared and its colours read
    // 0.
    if (flags & kAlphaOnly) layout.masks[0] = layout.masks[1] = layout.masks[2] = 0;
    layout.luminance = (flags & kLuminance) != 0;
    return layout;
}

namespace {

std::uint64_t level_bytes(const DdsLayout& l, std::uint32_t width, std::uint32_t height) {
    if (l.texels == DdsTexels::kMasked) return std::uint64_t{width} * height * (l.bits / 8);
    return std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * dds_block_bytes(l.texels);
}

// The bytes of a mip chain, largest level first. For 4 x 4 texels of 32 bits and three levels this
// is 64 + 16 + 4 = 84.
std::uint64_t chain_bytes(const DdsLayout& l, std::uint32_t width, std::uint32_t height,
                          std::uint32_t levels) {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < levels; ++i) {
        total += level_bytes(l, width, height);
        // Each side stops at 1, so a long narrow image goes on halving its other side.
        width = std::max(1u, width / 2), height = std::max(1u, height / 2);
    }
    return total;
}

}  // namespace

std::size_t dds_block_bytes(DdsTexels texels) {
    return texels == DdsTexels::kBC1 || texels == DdsTexels::kBC4 ? 8 : 16;
}

// The order of the endpoints picks the form. 255 and 0 give six steps between them, starting at (6
// * 255 + 3) / 7 = 219; 0 and 255 give four, starting at 51, with fixed 0 and 255 last. The added
// 3 or 2 rounds to nearest.
std::array<int, 8> bc3_alpha_ramp(int a0, int a1) {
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

std::uint16_t dds_inside_mask(std::uint32_t width, std::uint32_t bx, std::uint32_t rows) {
    // The block must begin inside the image, bx * 4 < width, or the unsigned subtraction wraps.
    // Width 6, block 1 and two rows give two columns and the mask 0x33.
    const std::uint32_t columns = std::min(4u, width - bx * 4);
    std::uint16_t mask = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < columns; ++x) mask |= std::uint16_t(1u << (y * 4 + x));
    }
    return mask;
}

std::optional<DdsTop> read_dds_top(PixelReader& reader) {
    std::array<std::uint8_t, kDx10Header> head{};
    const std::size_t got =
        static_cast<std::size_t>(std::min<std::uint64_t>(reader.size(), kLegacyHeader));
    if (got < kLegacyHeader || !reader.read(std::span(head).first(kLegacyHeader))) {
        return std::nullopt;
    }
    // The magic, then the sizes the header and its pixel format state for themselves, which are
    // fixed at 124 and 32.
    if (le32(&head[0]) != fourcc("DDS ") || le32(&head[4]) != 124 || le32(&head[76]) != 32) {
        return std::nullopt;
    }
    const std::uint32_t height = le32(&head[12]), width = le32(&head[16]);
    if (!engine_reads_size(width, height)) return std::nullopt;
    const bool dx10 = (le32(&head[80]) & kFourCC) && le32(&head[84]) == fourcc("DX10");
    std::optional<DdsLayout> layout;
    if (dx10) {
        // Reads the 20 further bytes in behind the first 128, and only for DX10 files: in a legacy
        // file they are already texels.
        if (!reader.read(std::span(head).subspan(kLegacyHeader))) return std::nullopt;
        layout = dx10_dds_layout(le32(&head[kLegacyHeader]), true);
    } else {
        layout = legacy_dds_layout(head.data());
    }
    if (!layout) return std::nullopt;
    // A stored count of 0 means the top level alone.
    const std::uint32_t levels = std::max<std::uint32_t>(1, le32(&head[28]));
    // A full chain has one level per bit of the longer side: 256 has bit width 9, for 256 down to
    // 1. The limit also keeps chain_bytes to a short loop when the header holds a huge count.
    if (levels > std::bit_width(std::max(width, height))) return std::nullopt;
    if (!reader.has(chain_bytes(*layout, width, height, levels))) return std::nullopt;
    return DdsTop{*layout, width, height};
}

}  // namespace texmint::intake
