// The pixel check of BMP files, as the engine reads them: alpha comes from the fourth byte of
// 32-bit pixels without colour masks, or from an alpha mask (BI_ALPHABITFIELDS, or the v4/v5
// headers' mask with BI_BITFIELDS) of 16- and 32-bit pixels; an alpha channel that is zero
// in every pixel reads as opaque. Palette images are opaque, except where a run-length
// encoded one leaves pixels out (they decode as transparent black).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <vector>

#include "intake/pixel_reader.h"

namespace texmint::intake {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;
// The file header, the largest info header (v5) and the masks that may follow a short one.
constexpr std::size_t kHeadBytes = kFileHeaderSize + 124 + 16;

struct Head {
    std::array<std::uint8_t, kHeadBytes> bytes{};
    std::size_t size = 0;

    bool has(std::size_t at, std::size_t count) const { return at + count <= size; }
    std::uint32_t u16(std::size_t at) const {
        return bytes[at] | std::uint32_t{bytes[at + 1]} << 8;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

struct Header {
    std::uint32_t pixel_offset = 0, header_size = 0, bits = 0, compression = kRgb;
    std::uint32_t colours_used = 0;
    std::int64_t width = 0, height = 0;
    std::uint32_t alpha_mask = 0;  // of explicit masks
    bool explicit_masks = false;
};

bool contiguous(std::uint32_t mask) {
    if (mask == 0) return true;
    const std::uint32_t max = mask >> std::countr_zero(mask);
    return ((max + 1) & max) == 0;
}

std::optional<Header> read_header(const Head& head) {
    if (!head.has(0, 30) || head.bytes[0] != 'B' || head.bytes[1] != 'M') return std::nullopt;
    Header h;
    h.pixel_offset = head.u32(10);
    h.header_size = head.u32(14);
    if (h.header_size == 12) {
        h.width = head.u16(18), h.height = head.u16(20), h.bits = head.u16(24);
    } else if (h.header_size >= 40) {
        if (!head.has(0, 50)) return std::nullopt;
        h.width = static_cast<std::int32_t>(head.u32(18));
        h.height = static_cast<std::int32_t>(head.u32(22));
        h.bits = head.u16(28), h.compression = head.u32(30), h.colours_used = head.u32(46);
    } else {
        return std::nullopt;
    }
    if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
        if (h.bits != 16 && h.bits != 32) return std::nullopt;
        const std::size_t at = kFileHeaderSize + (h.header_size >= 52 ? 40 : h.header_size);
        const bool with_alpha = h.compression == kAlphaBitfields || h.header_size >= 56;
        const std::size_t masks = with_alpha ? 4 : 3;
        if (!head.has(at, 4 * masks)) return std::nullopt;
        for (std::size_t c = 0; c < masks; ++c) {
            if (!contiguous(head.u32(at + 4 * c))) return std::nullopt;
        }
        h.alpha_mask = with_alpha ? head.u32(at + 12) : 0;
        h.explicit_masks = true;
    } else if (h.compression == kRle8 || h.compression == kRle4) {
        if (h.bits != (h.compression == kRle8 ? 8u : 4u) || h.height < 0) return std::nullopt;
    } else if (h.compression != kRgb) {
        return std::nullopt;
    }
    return h;
}

// The engine's widening of a masked value to 8 bits.
std::uint8_t widen(std::uint32_t value, std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const std::uint64_t max = mask >> shift;
    return static_cast<std::uint8_t>((((value & mask) >> shift) * 255 + max / 2) / max);
}

// 16- and 32-bit rows, bottom-up or top-down; the last row's padding may be missing.
AlphaKnowledge scan_rows(PixelReader& reader, const Header& h, std::uint32_t width,
                         std::uint32_t height) {
    const std::size_t stride = (std::size_t{width} * h.bits + 31) / 32 * 4;
    const std::size_t last_row = (std::size_t{width} * h.bits + 7) / 8;
    if (!reader.skip(h.pixel_offset - reader.position())) return std::nullopt;
    if (!reader.has(stride * (height - 1) + last_row)) return std::nullopt;
    const bool alpha_byte = h.bits == 32 && !h.explicit_masks;
    if (!alpha_byte && h.alpha_mask == 0) return false;  // nothing carries alpha
    const std::size_t bytes = h.bits / 8;
    AlphaTally tally(ZeroAlpha::kOpaqueWhenAllZero);
    std::vector<std::uint8_t> row(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!reader.read(std::span(row).first(y + 1 < height ? stride : last_row))) {
            return std::nullopt;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row.data() + std::size_t{x} * bytes;
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < bytes; ++b) v |= std::uint32_t{p[b]} << (8 * b);
            tally.add(alpha_byte ? static_cast<std::uint8_t>(v >> 24) : widen(v, h.alpha_mask));
        }
        if (tally.settled()) return true;
    }
    return tally.transparent();
}

// The number of palette entries the engine reads: those listed, as far as they lie before the
// pixels.
std::size_t palette_entries(const Header& h) {
    const std::size_t entry = h.header_size == 12 ? 3 : 4;
    const std::size_t most = std::size_t{1} << h.bits;
    const std::size_t count = h.colours_used == 0 || h.colours_used > most ? most : h.colours_used;
    const std::size_t at = kFileHeaderSize + h.header_size + (h.compression == kBitfields ? 12 : 0);
    const std::size_t room = h.pixel_offset > at ? (h.pixel_offset - at) / entry : 0;
    return std::min(count, room);
}

// Run-length encoded 8- and 4-bit pixels: transparent where the codes leave pixels out (a
// delta, an early end of line or of the bitmap). Pixels are written in raster order, so a
// gap shows as a write beyond the next pixel, or as too few pixels at the end.
AlphaKnowledge scan_rle(PixelReader& reader, const Header& h, std::uint32_t width,
                        std::uint32_t height) {
    if (!reader.skip(h.pixel_offset - reader.position())) return std::nullopt;
    const std::uint64_t data = reader.size() - reader.position();
    // A 2-byte code covers at most 255 pixels, or the rest of a row: anything more is a lie.
    const std::uint64_t most = (data / 2 + 1) * std::max<std::uint64_t>(255, width);
    if (std::uint64_t{width} * height > most) return std::nullopt;
    const std::size_t palette = palette_entries(h);
    const std::uint64_t total = std::uint64_t{width} * height;
    std::uint64_t filled = 0;  // pixels written from the start, without a gap
    std::uint32_t x = 0, y = 0;
    bool gap = false;
    auto put = [&](std::size_t index) {
        if (x < width && y < height) {
            if (index >= palette) return false;
            const std::uint64_t at = std::uint64_t{y} * width + x;
            gap = gap || at != filled;
            filled = at + 1;
        }
        ++x;
        return true;
    };
    std::array<std::uint8_t, 256> absolute{};
    while (y < height && !gap) {
        std::array<std::uint8_t, 2> code{};
        if (!reader.read(code)) return std::nullopt;
        const auto [count, value] = code;
        if (count > 0) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::size_t index =
                    h.bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15);
                if (!put(index)) return std::nullopt;
            }
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;  // end of bitmap
        } else if (value == 2) {
            std::array<std::uint8_t, 2> delta{};
            if (!reader.read(delta)) return std::nullopt;
            x += delta[0], y += delta[1];
        } else {
            const std::size_t bytes = h.bits == 8 ? value : (value + 1u) / 2;
            const std::size_t padded =
                std::min<std::uint64_t>(bytes + (bytes & 1), reader.size() - reader.position());
            if (!reader.has(bytes) || !reader.read(std::span(absolute).first(padded))) {
                return std::nullopt;
            }
            for (std::uint32_t i = 0; i < value; ++i) {
                const std::uint8_t byte = absolute[h.bits == 8 ? i : i / 2];
                const std::size_t index = h.bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 15);
                if (!put(index)) return std::nullopt;
            }
        }
    }
    return gap || filled < total;
}

// Reads the headers and any masks after them, and no further: the pixels may follow at once.
bool read_head(PixelReader& reader, Head& head) {
    auto read_to = [&](std::size_t end) {
        end = static_cast<std::size_t>(std::min<std::uint64_t>({end, kHeadBytes, reader.size()}));
        if (end <= head.size) return true;
        if (!reader.read(std::span(head.bytes).subspan(head.size, end - head.size))) return false;
        head.size = end;
        return true;
    };
    if (!read_to(kFileHeaderSize + 4)) return false;
    const std::uint32_t header_size = head.has(14, 4) ? head.u32(14) : 0;
    if (!read_to(kFileHeaderSize + std::max<std::uint32_t>(header_size, 12))) return false;
    if (header_size < 40 || !head.has(30, 4)) return true;
    const std::uint32_t compression = head.u32(30);
    if (compression != kBitfields && compression != kAlphaBitfields) return true;
    return read_to(kFileHeaderSize + (header_size >= 52 ? 40 : header_size) + 16);
}

}  // namespace

AlphaKnowledge bmp_pixel_alpha(PixelReader& reader) {
    Head head;
    if (!read_head(reader, head)) return std::nullopt;
    const std::optional<Header> header = read_header(head);
    if (!header || header->width < 0) return std::nullopt;
    const Header& h = *header;
    const std::int64_t height = std::llabs(h.height);
    if (!engine_reads_size(h.width, height)) return std::nullopt;
    const auto bits = h.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return std::nullopt;
    }
    const auto width = static_cast<std::uint32_t>(h.width);
    const auto rows = static_cast<std::uint32_t>(height);
    // Pixels said to start inside the headers: no writer makes such a file, and it is not read.
    if (h.pixel_offset < reader.position()) return std::nullopt;
    if (h.compression == kRle8 || h.compression == kRle4) return scan_rle(reader, h, width, rows);
    if (bits <= 8 || bits == 24) {
        // Opaque whatever the pixels hold; only a file cut short is refused.
        const std::size_t stride = (std::size_t{width} * bits + 31) / 32 * 4;
        const std::size_t last_row = (std::size_t{width} * bits + 7) / 8;
        const std::uint64_t needed = h.pixel_offset + stride * (rows - 1) + last_row;
        if (h.pixel_offset > reader.size() || needed > reader.size()) return std::nullopt;
        return false;
    }
    return scan_rows(reader, h, width, rows);
}

}  // namespace texmint::intake
