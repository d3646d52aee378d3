#include "tga.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "alpha_fixup.h"
#include "bytes.h"

namespace texmint::engine {
namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kMaxRunLength = 128;

enum class Kind { kColourMapped, kTrueColour, kGrey };

struct Header {
    Kind kind;
    bool rle;
    std::uint32_t map_first, map_length, map_entry_bits;
    std::uint32_t width, height, pixel_bits;
    bool alpha_bits;  // the descriptor announces attribute (alpha) bits
    bool right_to_left, top_to_bottom;
};

Error tga_error(const std::string& why) {
    return make_error("bad TGA: " + why);
}

Result<Header> read_header(ByteReader& in) {
    const std::uint8_t map_type = in.u8(1), type = in.u8(2), descriptor = in.u8(17);
    if (in.overrun()) return tga_error("the file is shorter than a TGA header");
    Header h{};
    switch (type & 7) {
        case 1:
            h.kind = Kind::kColourMapped;
            break;
        case 2:
            h.kind = Kind::kTrueColour;
            break;
        case 3:
            h.kind = Kind::kGrey;
            break;
        default:
            return tga_error("image type " + std::to_string(type) + " is not supported");
    }
    if (type & ~0x0Bu) return tga_error("image type " + std::to_string(type) + " is not supported");
    h.rle = (type & 8) != 0;
    h.map_first = in.u16(3), h.map_length = in.u16(5), h.map_entry_bits = in.u8(7);
    h.width = in.u16(12), h.height = in.u16(14), h.pixel_bits = in.u8(16);
    h.alpha_bits = (descriptor & 0x0F) != 0;
    h.right_to_left = (descriptor & 0x10) != 0;
    h.top_to_bottom = (descriptor & 0x20) != 0;
    if (h.kind == Kind::kColourMapped && map_type != 1)
        return tga_error("the colour map is missing");
    return h;
}

std::size_t bytes_per_pixel(const Header& h) {
    return (h.pixel_bits + 7) / 8;
}

Status check_depths(const Header& h) {
    const auto bits = h.pixel_bits;
    bool fine = false;
    switch (h.kind) {
        case Kind::kTrueColour:
            fine = bits == 15 || bits == 16 || bits == 24 || bits == 32;
            break;
        case Kind::kGrey:
            fine = bits == 8 || bits == 16;
            break;
        case Kind::kColourMapped: {
            const auto e = h.map_entry_bits;
            fine = (bits == 8 || bits == 16) && (e == 15 || e == 16 || e == 24 || e == 32);
            break;
        }
    }
    if (!fine) return tga_error(std::to_string(bits) + "-bit pixels are not valid for this type");
    return Done{};
}

// One colour value of 2, 3 or 4 bytes (BGR order) as RGBA.
std::array<std::uint8_t, 4> true_colour(const std::uint8_t* p, std::uint32_t bits, bool alpha) {
    if (bits == 15 || bits == 16) {
        const unsigned v = p[0] | p[1] << 8;
        auto five = [](unsigned x) { return static_cast<std::uint8_t>((x << 3) | (x >> 2)); };
        const bool opaque = bits == 15 || !alpha || (v & 0x8000);
        return {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31),
                static_cast<std::uint8_t>(opaque ? 255 : 0)};
    }
    return {p[2], p[1], p[0], bits == 32 ? p[3] : std::uint8_t{255}};
}

// The file's pixel values in file order, each 1 to 4 bytes, with the runs expanded.
Result<std::vector<std::uint8_t>> read_rle_values(ByteReader& in, std::size_t offset,
                                                  std::size_t count, std::size_t bpp) {
    if (!in.has(offset, 0)) return tga_error("the file ends before the pixel data");
    auto source = in.bytes(offset, in.size() - offset);
    // Each packet takes at least 1 + bpp bytes and yields at most 128 pixels.
    if (count > (source.size() / (1 + bpp) + 1) * kMaxRunLength) {
        return tga_error("the file is too short for its stated size (truncated?)");
    }
    const std::size_t total = count * bpp;
    std::vector<std::uint8_t> values(total);
    std::size_t filled = 0, at = 0;
    while (filled < total) {
        if (at >= source.size()) return tga_error("the pixel data ends early (truncated?)");
        const std::uint8_t packet = source[at++];
        const std::size_t run = std::size_t{packet & 0x7Fu} + 1;
        const std::size_t wanted = (packet & 0x80) ? bpp : std::min(run * bpp, total - filled);
        if (source.size() - at < wanted) return tga_error("the pixel data ends early (truncated?)");
        if (packet & 0x80) {
            for (std::size_t i = 0; i < run && filled < total; ++i, filled += bpp) {
                std::copy_n(source.begin() + at, bpp, values.begin() + filled);
            }
        } else {
            std::copy_n(source.begin() + at, wanted, values.begin() + filled);
            filled += wanted;
        }
        at += wanted;
    }
    return values;
}

Result<std::vector<std::uint8_t>> read_raw_values(ByteReader& in, std::size_t offset,
                                                  std::size_t count, std::size_t bpp) {
    auto bytes = in.bytes(offset, count * bpp);
    if (in.overrun()) return tga_error("the file is too short for its stated size (truncated?)");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Result<std::vector<std::array<std::uint8_t, 4>>> read_colour_map(ByteReader& in, const Header& h,
                                                                 std::size_t offset) {
    const std::size_t entry_bytes = (h.map_entry_bits + 7) / 8;
    auto bytes = in.bytes(offset, h.map_length * entry_bytes);
    if (in.overrun()) return tga_error("the colour map is cut short");
    std::vector<std::array<std::uint8_t, 4>> map(h.map_length);
    for (std::size_t i = 0; i < map.size(); ++i) {
        map[i] = true_colour(bytes.data() + i * entry_bytes, h.map_entry_bits, h.alpha_bits);
    }
    return map;
}

std::array<std::uint8_t, 4> grey(const std::uint8_t* p, std::uint32_t bits) {
    return {p[0], p[0], p[0], bits == 16 ? p[1] : std::uint8_t{255}};
}

// Every pixel value to RGBA, put where the origin corner says.
Result<Image> place_pixels(const Header& h, const std::vector<std::uint8_t>& values,
                           const std::vector<std::array<std::uint8_t, 4>>& map) {
    const std::size_t count = std::size_t{h.width} * h.height, bpp = bytes_per_pixel(h);
    Image image = make_image(h.width, h.height);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = values.data() + i * bpp;
        std::array<std::uint8_t, 4> texel;
        if (h.kind == Kind::kGrey) {
            texel = grey(p, h.pixel_bits);
        } else if (h.kind == Kind::kTrueColour) {
            texel = true_colour(p, h.pixel_bits, h.alpha_bits);
        } else {
            const std::size_t index = bpp == 2 ? std::size_t(p[0] | p[1] << 8) : p[0];
            if (index < h.map_first || index - h.map_first >= map.size()) {
                return tga_error("a pixel refers to colour " + std::to_string(index) +
                                 ", outside the colour map");
            }
            texel = map[index - h.map_first];
        }
        const std::size_t fx = i % h.width, fy = i / h.width;
        const std::size_t x = h.right_to_left ? h.width - 1 - fx : fx;
        const std::size_t y = h.top_to_bottom ? fy : h.height - 1 - fy;
        std::copy(texel.begin(), texel.end(), image.rgba.begin() + (y * h.width + x) * 4);
    }
    return image;
}

}  // namespace

Result<Image> decode_tga(std::span<const std::uint8_t> file) {
    ByteReader in(file);
    auto header = read_header(in);
    if (!header) return header.failure();
    const Header& h = *header;
    if (auto problem = dimension_problem(h.width, h.height)) return tga_error(*problem);
    if (auto depths = check_depths(h); !depths) return depths.failure();

    std::size_t offset = kHeaderSize + in.u8(0);
    std::vector<std::array<std::uint8_t, 4>> map;
    if (in.u8(1) == 1) {  // a colour map is present; other image types skip over it
        if (h.kind == Kind::kColourMapped) {
            auto read = read_colour_map(in, h, offset);
            if (!read) return read.failure();
            map = std::move(*read);
        }
        offset += h.map_length * ((h.map_entry_bits + 7) / 8);
    }
    const std::size_t count = std::size_t{h.width} * h.height, bpp = bytes_per_pixel(h);
    auto values =
        h.rle ? read_rle_values(in, offset, count, bpp) : read_raw_values(in, offset, count, bpp);
    if (!values) return values.failure();

    auto placed = place_pixels(h, *values, map);
    if (!placed) return placed.failure();
    Image image = std::move(*placed);
    const bool has_alpha_byte =
        h.kind == Kind::kTrueColour && (h.pixel_bits == 32 || h.pixel_bits == 16);
    const bool map_alpha =
        h.kind == Kind::kColourMapped && (h.map_entry_bits == 32 || h.map_entry_bits == 16);
    if (has_alpha_byte || map_alpha) treat_all_zero_alpha_as_opaque(image);
    return image;
}

}  // namespace texmint::engine
