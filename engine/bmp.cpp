#include "bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "alpha_fixup.h"
#include "bmp_rle.h"
#include "bytes.h"

namespace texmint::engine {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

Error bmp_error(const std::string& why) {
    return make_error("bad BMP: " + why);
}

// One colour mask: where its bits sit and how to widen them to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    static Channel of(std::uint32_t mask) {
        Channel c{mask, 0, 0};
        if (mask == 0) return c;
        c.shift = std::countr_zero(mask);
        c.max = mask >> c.shift;
        return c;
    }
    bool contiguous() const { return mask == 0 || ((max + 1) & max) == 0; }
    std::uint8_t read(std::uint32_t value, std::uint8_t absent) const {
        if (mask == 0) return absent;
        const std::uint64_t v = (value & mask) >> shift;
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

struct Header {
    std::uint32_t pixel_offset = 0, header_size = 0;
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = kRgb, colours_used = 0;
    std::array<Channel, 4> masks{};  // R, G, B, A
    bool explicit_masks = false;
};

void default_masks(Header& h) {
    if (h.bits == 16) {
        h.masks = {Channel::of(0x7C00), Channel::of(0x03E0), Channel::of(0x001F), Channel{}};
    } else if (h.bits == 24 || h.bits == 32) {
        h.masks = {Channel::of(0xFF0000), Channel::of(0x00FF00), Channel::of(0x0000FF), Channel{}};
    }
}

Status read_masks(ByteReader& in, Header& h) {
    const bool in_header = h.header_size >= 52;
    const std::size_t at = kFileHeaderSize + (in_header ? 40 : h.header_size);
    const bool with_alpha = h.compression == kAlphaBitfields || h.header_size >= 56;
    for (int c = 0; c < (with_alpha ? 4 : 3); ++c) h.masks[c] = Channel::of(in.u32(at + 4 * c));
    if (in.overrun()) return bmp_error("the colour masks are cut short");
    for (const auto& m : h.masks) {
        if (!m.contiguous()) return bmp_error("a colour mask has gaps");
    }
    h.explicit_masks = true;
    return Done{};
}

Result<Header> read_header(ByteReader& in) {
    if (in.u8(0) != 'B' || in.u8(1) != 'M') return bmp_error("the BM signature is missing");
    Header h;
    h.pixel_offset = in.u32(10);
    h.header_size = in.u32(14);
    if (h.header_size == 12) {
        h.width = in.u16(18), h.height = in.u16(20), h.bits = in.u16(24);
    } else if (h.header_size >= 40) {
        h.width = in.i32(18), h.height = in.i32(22), h.bits = in.u16(28);
        h.compression = in.u32(30), h.colours_used = in.u32(46);
    } else {
        return bmp_error("header size " + std::to_string(h.header_size) + " is not known");
    }
    if (in.overrun()) return bmp_error("the file is shorter than its header");
    default_masks(h);
    const bool bitfields = h.compression == kBitfields || h.compression == kAlphaBitfields;
    if (bitfields) {
        if (h.bits != 16 && h.bits != 32) return bmp_error("colour masks need 16 or 32 bits");
        if (auto read = read_masks(in, h); !read) return read.failure();
    } else if (h.compression == kRle8 || h.compression == kRle4) {
        if (h.bits != (h.compression == kRle8 ? 8u : 4u)) {
            return bmp_error("the run-length encoding does not match the bits per pixel");
        }
        if (h.height < 0) return bmp_error("a run-length encoded bitmap cannot be top-down");
    } else if (h.compression != kRgb) {
        return bmp_error("compression " + std::to_string(h.compression) + " is not supported");
    }
    return h;
}

Result<std::vector<std::array<std::uint8_t, 4>>> read_palette(ByteReader& in, const Header& h) {
    const std::size_t entry = h.header_size == 12 ? 3 : 4;
    const std::size_t most = std::size_t{1} << h.bits;
    const std::size_t count = h.colours_used == 0 || h.colours_used > most ? most : h.colours_used;
    const std::size_t at = kFileHeaderSize + h.header_size + (h.compression == kBitfields ? 12 : 0);
    // Writers that leave out unused entries are common: read what lies before the pixels.
    const std::size_t room = h.pixel_offset > at ? (h.pixel_offset - at) / entry : 0;
    const std::size_t stored = std::min(count, room);
    auto bytes = in.bytes(at, stored * entry);
    if (in.overrun()) return bmp_error("the palette is cut short");
    std::vector<std::array<std::uint8_t, 4>> palette(stored);
    for (std::size_t i = 0; i < stored; ++i) {
        const std::uint8_t* p = bytes.data() + i * entry;
        palette[i] = {p[2], p[1], p[0], 255};
    }
    return palette;
}

std::uint32_t little_endian(const std::uint8_t* p, std::size_t bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

// Decodes one stored row into RGBA; false when a palette index lies outside the palette.
bool decode_row(const Header& h, const std::uint8_t* row, std::uint8_t* out, std::uint32_t width,
                const std::vector<std::array<std::uint8_t, 4>>& palette) {
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
        if (h.bits <= 8) {
            const std::uint32_t bit = x * h.bits;
            const unsigned shift = 8 - h.bits - bit % 8;
            const std::size_t index = (row[bit / 8] >> shift) & ((1u << h.bits) - 1);
            if (index >= palette.size()) return false;
            std::copy(palette[index].begin(), palette[index].end(), out);
            continue;
        }
        const std::uint32_t v = little_endian(row + std::size_t{x} * (h.bits / 8), h.bits / 8);
        for (int c = 0; c < 4; ++c) out[c] = h.masks[c].read(v, c == 3 ? 255 : 0);
        if (h.bits == 32 && !h.explicit_masks) out[3] = static_cast<std::uint8_t>(v >> 24);
    }
    return true;
}

using Palette = std::vector<std::array<std::uint8_t, 4>>;

// RLE8 and RLE4 bitmaps. Pixels the data leaves out are transparent black.
Result<Image> decode_rle(std::span<const std::uint8_t> file, const Header& h,
                         const Palette& palette) {
    if (h.pixel_offset >= file.size()) return bmp_error("the file ends before its pixels");
    const auto data = file.subspan(h.pixel_offset);
    const auto width = static_cast<std::uint32_t>(h.width);
    const auto height = static_cast<std::uint32_t>(h.height);
    // A 2-byte code covers at most 255 pixels, or the rest of a row: anything more is a lie.
    const std::uint64_t most = (data.size() / 2 + 1) * std::max<std::uint64_t>(255, width);
    if (std::uint64_t{width} * height > most) {
        return bmp_error("the file is too short for its stated size (truncated?)");
    }
    auto indices = expand_bmp_rle(data, width, height, h.bits);
    if (!indices) return indices.failure();
    Image image = make_image(width, height);
    for (std::size_t i = 0; i < indices->size(); ++i) {
        const std::uint16_t index = (*indices)[i];
        if (index == kSkippedPixel) continue;
        if (index >= palette.size())
            return bmp_error("a pixel refers to a colour outside the palette");
        const std::size_t y = height - 1 - i / width, x = i % width;
        std::copy(palette[index].begin(), palette[index].end(), &image.rgba[(y * width + x) * 4]);
    }
    return image;
}

// Uncompressed rows, bottom-up or top-down.
Result<Image> decode_rows(std::span<const std::uint8_t> file, const Header& h,
                          const Palette& palette) {
    ByteReader in(file);
    const std::int64_t height = h.height < 0 ? -h.height : h.height;
    const auto width = static_cast<std::uint32_t>(h.width);
    const std::size_t stride = (std::size_t{width} * h.bits + 31) / 32 * 4;
    const std::size_t last_row = (std::size_t{width} * h.bits + 7) / 8;
    // The last row's padding is often left out; everything before it must be there.
    if (!in.has(h.pixel_offset, stride * (height - 1) + last_row)) {
        return bmp_error("the file is too short for its stated size (truncated?)");
    }
    Image image = make_image(width, static_cast<std::uint32_t>(height));
    for (std::int64_t stored = 0; stored < height; ++stored) {
        const std::int64_t y = h.height < 0 ? stored : height - 1 - stored;
        const std::uint8_t* row = file.data() + h.pixel_offset + stride * stored;
        std::uint8_t* out = image.rgba.data() + std::size_t(y) * width * 4;
        if (!decode_row(h, row, out, width, palette)) {
            return bmp_error("a pixel refers to a colour outside the palette");
        }
    }
    return image;
}

}  // namespace

Result<Image> decode_bmp(std::span<const std::uint8_t> file) {
    ByteReader in(file);
    auto header = read_header(in);
    if (!header) return header.failure();
    const Header& h = *header;
    const std::int64_t height = h.height < 0 ? -h.height : h.height;
    if (h.width < 0) return bmp_error("the width is negative");
    if (auto problem = dimension_problem(h.width, height)) return bmp_error(*problem);
    const auto bits = h.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return bmp_error(std::to_string(bits) + " bits per pixel is not supported");
    }
    std::vector<std::array<std::uint8_t, 4>> palette;
    if (bits <= 8) {
        auto read = read_palette(in, h);
        if (!read) return read.failure();
        palette = std::move(*read);
    }
    if (h.compression == kRle8 || h.compression == kRle4) return decode_rle(file, h, palette);
    auto decoded = decode_rows(file, h, palette);
    if (!decoded) return decoded.failure();
    Image image = std::move(*decoded);
    if (bits == 32 && !h.explicit_masks) treat_all_zero_alpha_as_opaque(image);
    if (h.explicit_masks && h.masks[3].mask != 0) {
        // An alpha mask that is zero in every pixel marks an unused channel, as with 32-bit BI_RGB.
        treat_all_zero_alpha_as_opaque(image);
    }
    return image;
}

}  // namespace texmint::engine
