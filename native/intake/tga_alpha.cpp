// The pixel check of TGA files, as the engine reads them: true colour of 15, 16, 24 and 32
// bits, grey of 8 and 16 bits, colour-mapped with 8- or 16-bit indices, raw or run-length
// encoded. Alpha comes from the fourth byte of 32-bit pixels (whatever the descriptor says),
// the top bit of 16-bit pixels when the descriptor announces attribute bits, the second byte
// of 16-bit grey, or the colour map's entries; a 32- or 16-bit image (or colour map) whose
// alpha is zero in every pixel is opaque.
#include <algorithm>
#include <array>
#include <vector>

#include "intake/pixel_reader.h"

namespace texmint::intake {
namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kMaxRunLength = 128;

enum class Kind { kColourMapped, kTrueColour, kGrey };

struct Header {
    Kind kind;
    bool rle;
    std::uint32_t id_length, map_type, map_first, map_length, map_entry_bits;
    std::uint32_t width, height, pixel_bits;
    bool alpha_bits;  // the descriptor announces attribute (alpha) bits
};

std::uint32_t le16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

std::optional<Header> read_header(const std::array<std::uint8_t, kHeaderSize>& h) {
    Header header{};
    const std::uint8_t type = h[2];
    switch (type & 7) {
        case 1:
            header.kind = Kind::kColourMapped;
            break;
        case 2:
            header.kind = Kind::kTrueColour;
            break;
        case 3:
            header.kind = Kind::kGrey;
            break;
        default:
            return std::nullopt;
    }
    if (type & ~0x0Bu) return std::nullopt;
    header.rle = (type & 8) != 0;
    header.id_length = h[0];
    header.map_type = h[1];
    header.map_first = le16(&h[3]);
    header.map_length = le16(&h[5]);
    header.map_entry_bits = h[7];
    header.width = le16(&h[12]);
    header.height = le16(&h[14]);
    header.pixel_bits = h[16];
    header.alpha_bits = (h[17] & 0x0F) != 0;
    if (header.kind == Kind::kColourMapped && header.map_type != 1) return std::nullopt;
    return header;
}

bool valid_depths(const Header& h) {
    const auto bits = h.pixel_bits;
    switch (h.kind) {
        case Kind::kTrueColour:
            return bits == 15 || bits == 16 || bits == 24 || bits == 32;
        case Kind::kGrey:
            return bits == 8 || bits == 16;
        case Kind::kColourMapped: {
            const auto e = h.map_entry_bits;
            return (bits == 8 || bits == 16) && (e == 15 || e == 16 || e == 24 || e == 32);
        }
    }
    return false;
}

std::size_t bytes_per_pixel(const Header& h) {
    return (h.pixel_bits + 7) / 8;
}

// The alpha of a 15-, 16-, 24- or 32-bit colour value (a pixel or a colour map entry).
std::uint8_t colour_alpha(const std::uint8_t* p, std::uint32_t bits, bool alpha_bits) {
    if (bits == 32) return p[3];
    if (bits == 16 && alpha_bits) return (p[1] & 0x80) ? 255 : 0;
    return 255;
}

// Turns each stored pixel value into its alpha.
class AlphaOf {
  public:
    AlphaOf(const Header& h, std::vector<std::uint8_t> map_alpha)
        : h_(h), map_alpha_(std::move(map_alpha)) {}

    // Nothing for a colour index outside the map (the engine refuses the file).
    std::optional<std::uint8_t> operator()(const std::uint8_t* p) const {
        switch (h_.kind) {
            case Kind::kGrey:
                return h_.pixel_bits == 16 ? p[1] : std::uint8_t{255};
            case Kind::kTrueColour:
                return colour_alpha(p, h_.pixel_bits, h_.alpha_bits);
            case Kind::kColourMapped: {
                const std::size_t index = h_.pixel_bits == 16 ? le16(p) : p[0];
                if (index < h_.map_first || index - h_.map_first >= map_alpha_.size()) {
                    return std::nullopt;
                }
                return map_alpha_[index - h_.map_first];
            }
        }
        return std::nullopt;
    }

  private:
    const Header& h_;
    std::vector<std::uint8_t> map_alpha_;
};

// Whether any stored value can decode to alpha below 255.
bool may_have_alpha(const Header& h, const std::vector<std::uint8_t>& map_alpha) {
    switch (h.kind) {
        case Kind::kGrey:
            return h.pixel_bits == 16;
        case Kind::kTrueColour:
            return h.pixel_bits == 32 || (h.pixel_bits == 16 && h.alpha_bits);
        case Kind::kColourMapped:
            return std::any_of(map_alpha.begin(), map_alpha.end(),
                               [](std::uint8_t a) { return a < 255; });
    }
    return false;
}

// The engine's rule: 32- and 16-bit colour values read as opaque when every alpha is zero.
ZeroAlpha zero_alpha_rule(const Header& h) {
    const bool alpha_byte =
        h.kind == Kind::kTrueColour && (h.pixel_bits == 32 || h.pixel_bits == 16);
    const bool map_alpha =
        h.kind == Kind::kColourMapped && (h.map_entry_bits == 32 || h.map_entry_bits == 16);
    return alpha_byte || map_alpha ? ZeroAlpha::kOpaqueWhenAllZero : ZeroAlpha::kTransparent;
}

AlphaKnowledge scan_raw(PixelReader& reader, std::uint64_t count, std::size_t bpp,
                        const AlphaOf& alpha_of, AlphaTally& tally) {
    std::vector<std::uint8_t> block(4096 * bpp);
    while (count > 0) {
        const std::size_t pixels = static_cast<std::size_t>(std::min<std::uint64_t>(count, 4096));
        if (!reader.read(std::span(block).first(pixels * bpp))) return std::nullopt;
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto alpha = alpha_of(block.data() + i * bpp);
            if (!alpha) return std::nullopt;
            tally.add(*alpha);
        }
        if (tally.settled()) return true;
        count -= pixels;
    }
    return tally.transparent();
}

AlphaKnowledge scan_rle(PixelReader& reader, std::uint64_t count, std::size_t bpp,
                        const AlphaOf& alpha_of, AlphaTally& tally) {
    // Each packet takes at least 1 + bpp bytes and yields at most 128 pixels.
    const std::uint64_t data = reader.size() - reader.position();
    if (count > (data / (1 + bpp) + 1) * kMaxRunLength) return std::nullopt;
    std::array<std::uint8_t, kMaxRunLength * 4> values{};
    while (count > 0) {
        std::uint8_t packet = 0;
        if (!reader.read(std::span(&packet, 1))) return std::nullopt;
        const std::uint64_t run = std::min<std::uint64_t>((packet & 0x7Fu) + 1, count);
        const std::size_t stored = (packet & 0x80) ? 1 : static_cast<std::size_t>(run);
        if (!reader.read(std::span(values).first(stored * bpp))) return std::nullopt;
        for (std::size_t i = 0; i < stored; ++i) {
            const auto alpha = alpha_of(values.data() + i * bpp);
            if (!alpha) return std::nullopt;
            tally.add(*alpha);
        }
        if (tally.settled()) return true;
        count -= run;
    }
    return tally.transparent();
}

}  // namespace

AlphaKnowledge tga_pixel_alpha(PixelReader& reader) {
    std::array<std::uint8_t, kHeaderSize> bytes{};
    if (!reader.read(bytes)) return std::nullopt;
    const std::optional<Header> header = read_header(bytes);
    if (!header || !engine_reads_size(header->width, header->height) || !valid_depths(*header)) {
        return std::nullopt;
    }
    const Header& h = *header;
    if (!reader.skip(h.id_length)) return std::nullopt;
    std::vector<std::uint8_t> map_alpha;
    if (h.map_type == 1) {
        const std::size_t entry_bytes = (h.map_entry_bits + 7) / 8;
        if (h.kind == Kind::kColourMapped) {
            if (!reader.has(h.map_length * entry_bytes)) return std::nullopt;  // cut short
            std::vector<std::uint8_t> map(h.map_length * entry_bytes);
            if (!reader.read(map)) return std::nullopt;
            for (std::size_t i = 0; i < h.map_length; ++i) {
                map_alpha.push_back(
                    colour_alpha(map.data() + i * entry_bytes, h.map_entry_bits, h.alpha_bits));
            }
        } else if (!reader.skip(h.map_length * entry_bytes)) {
            return std::nullopt;
        }
    }
    const std::uint64_t count = std::uint64_t{h.width} * h.height;
    const std::size_t bpp = bytes_per_pixel(h);
    if (!h.rle && !reader.has(count * bpp)) return std::nullopt;  // cut short: not readable
    if (!may_have_alpha(h, map_alpha)) return false;
    const AlphaOf alpha_of(h, std::move(map_alpha));
    AlphaTally tally(zero_alpha_rule(h));
    return h.rle ? scan_rle(reader, count, bpp, alpha_of, tally)
                 : scan_raw(reader, count, bpp, alpha_of, tally);
}

}  // namespace texmint::intake
