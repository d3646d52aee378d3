// Images for the C++ tests: headers with just the bytes each probe rule reads, small whole
// images (uncompressed TGA and BMP), and a reader for the legacy DDS header the engine writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace texmint::testing {

inline void put_be32(std::string& bytes, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(v >> shift));
}
inline void put_le32(std::string& bytes, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(v >> shift));
}
inline void put_le16(std::string& bytes, std::uint16_t v) {
    bytes.push_back(static_cast<char>(v));
    bytes.push_back(static_cast<char>(v >> 8));
}
inline void put_be16(std::string& bytes, std::uint16_t v) {
    bytes.push_back(static_cast<char>(v >> 8));
    bytes.push_back(static_cast<char>(v));
}

// Signature, IHDR (with a dummy CRC) and whatever follows.
inline std::string png(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
                       std::string_view after_ihdr = {}) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    put_be32(bytes, 13);
    bytes += "IHDR";
    put_be32(bytes, width);
    put_be32(bytes, height);
    bytes.push_back(8);
    bytes.push_back(static_cast<char>(colour_type));
    bytes.append(3, '\0');
    put_be32(bytes, 0);
    bytes += after_ihdr;
    return bytes;
}

inline std::string png_chunk(std::string_view type, std::string_view data) {
    std::string bytes;
    put_be32(bytes, static_cast<std::uint32_t>(data.size()));
    bytes += type;
    bytes += data;
    put_be32(bytes, 0);
    return bytes;
}

// File header and BITMAPINFOHEADER, 54 bytes.
inline std::string bmp(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    std::string bytes = "BM";
    put_le32(bytes, 54);
    put_le32(bytes, 0);
    put_le32(bytes, 54);
    put_le32(bytes, 40);
    put_le32(bytes, static_cast<std::uint32_t>(width));
    put_le32(bytes, static_cast<std::uint32_t>(height));
    put_le16(bytes, 1);
    put_le16(bytes, bits);
    bytes.append(24, '\0');
    return bytes;
}

inline std::string tga(std::uint16_t width, std::uint16_t height, std::uint8_t depth,
                       std::uint8_t descriptor) {
    std::string bytes(12, '\0');
    bytes[2] = 2;  // uncompressed true-colour
    put_le16(bytes, width);
    put_le16(bytes, height);
    bytes.push_back(static_cast<char>(depth));
    bytes.push_back(static_cast<char>(descriptor));
    return bytes;
}

// "DDS " and a 124-byte header (128 bytes); `fourcc` empty for none.
inline std::string dds(std::uint32_t width, std::uint32_t height, std::string_view fourcc,
                       std::uint32_t pixel_flags, std::uint32_t alpha_mask) {
    std::string bytes = "DDS ";
    put_le32(bytes, 124);
    put_le32(bytes, 0x1007);
    put_le32(bytes, height);
    put_le32(bytes, width);
    bytes.resize(76, '\0');
    put_le32(bytes, 32);  // pixel format size, offset 76
    put_le32(bytes, pixel_flags | (fourcc.empty() ? 0u : 0x4u));
    std::string code(fourcc);
    code.resize(4, '\0');
    bytes += code;  // offset 84
    bytes.resize(104, '\0');
    put_le32(bytes, alpha_mask);  // offset 104
    bytes.resize(128, '\0');
    return bytes;
}

// The little-endian 32-bit field at `at` of `bytes` set to `v`.
inline void set_le32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// A legacy header whose FourCC is "DX10" and the DX10 header after it (148 bytes): the DXGI
// format, the resource dimension (3: 2D, 4: 3D), the misc flags (4: a cube map), the array size.
inline std::string dds_dx10(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                            std::uint32_t dimension = 3, std::uint32_t misc = 0,
                            std::uint32_t array = 1, std::uint32_t depth = 0) {
    std::string bytes = dds(width, height, "DX10", 0, 0);
    set_le32(bytes, 24, depth);
    put_le32(bytes, format);
    put_le32(bytes, dimension);
    put_le32(bytes, misc);
    put_le32(bytes, array);
    put_le32(bytes, 0);
    return bytes;
}

// A legacy DDS header with the caps2 field set (0x200: a cube map, 0x200000: a volume) and,
// for a volume, the depth field and its flag.
inline std::string dds_caps2(std::string bytes, std::uint32_t caps2, std::uint32_t depth = 0) {
    set_le32(bytes, 112, caps2);
    if (depth != 0) {
        set_le32(bytes, 8, 0x1007 | 0x800000);
        set_le32(bytes, 24, depth);
    }
    return bytes;
}

// A JPEG segment: marker, length, body.
inline std::string jpeg_segment(std::uint8_t marker, std::string_view body) {
    std::string bytes{'\xFF', static_cast<char>(marker)};
    put_be16(bytes, static_cast<std::uint16_t>(body.size() + 2));
    bytes += body;
    return bytes;
}

inline std::string jpeg_frame(std::uint8_t marker, std::uint16_t width, std::uint16_t height) {
    std::string body{8};
    put_be16(body, height);
    put_be16(body, width);
    body += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return jpeg_segment(marker, body);
}

inline const std::string kJpegStart("\xFF\xD8", 2);
inline const std::string kJfif = jpeg_segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));

inline std::uint32_t get_le32(const std::string& in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

// A 32-bit TGA (bottom-up BGRA), a diagonal gradient whose alpha runs 0 to 255.
inline std::string tga_with_alpha(std::uint16_t width, std::uint16_t height) {
    std::string out(12, '\0');
    out[2] = 2;  // uncompressed true-colour
    put_le16(out, width);
    put_le16(out, height);
    out += static_cast<char>(32);
    out += static_cast<char>(8);  // eight attribute bits
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            out += static_cast<char>(x * 255 / width);
            out += static_cast<char>(y * 255 / height);
            out += static_cast<char>(128);
            out += static_cast<char>((x + y) * 255 / (width + height));
        }
    }
    return out;
}

// A 24-bit BMP (bottom-up BGR, rows padded to four bytes), opaque.
inline std::string bmp_opaque(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t row = (width * 3 + 3) / 4 * 4;
    std::string out = "BM";
    put_le32(out, 54 + row * height);
    put_le32(out, 0);
    put_le32(out, 54);
    put_le32(out, 40);
    put_le32(out, width);
    put_le32(out, height);
    put_le16(out, 1);
    put_le16(out, 24);
    put_le32(out, 0);
    put_le32(out, row * height);
    for (int i = 0; i < 4; ++i) put_le32(out, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::string line;
        for (std::uint32_t x = 0; x < width; ++x) {
            line += static_cast<char>((x * 7) & 0xFF);
            line += static_cast<char>((y * 5) & 0xFF);
            line += static_cast<char>(((x ^ y) * 3) & 0xFF);
        }
        line.resize(row, '\0');
        out += line;
    }
    return out;
}

struct DdsFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mip_count = 0;
    std::string four_cc;
    bool size_matches = false;  // the file holds exactly the header and every level
};

// Reads a legacy BC1/BC3 DDS; nothing when it is not one.
inline std::optional<DdsFacts> read_dds(const std::string& file) {
    if (file.size() < 128 || file.compare(0, 4, "DDS ") != 0) return std::nullopt;
    if (get_le32(file, 4) != 124) return std::nullopt;
    DdsFacts facts;
    facts.height = get_le32(file, 12);
    facts.width = get_le32(file, 16);
    facts.mip_count = get_le32(file, 28);
    facts.four_cc = file.substr(84, 4);
    std::uint64_t block = facts.four_cc == "DXT1" ? 8 : 16;
    std::uint64_t expected = 128;
    std::uint32_t w = facts.width, h = facts.height;
    for (std::uint32_t level = 0; level < std::max(facts.mip_count, 1u); ++level) {
        expected += std::uint64_t((w + 3) / 4) * ((h + 3) / 4) * block;
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    facts.size_matches = expected == file.size();
    return facts;
}

// The number of levels in a full chain down to 1 x 1.
inline std::uint32_t full_mip_count(std::uint32_t width, std::uint32_t height) {
    std::uint32_t levels = 1;
    for (std::uint32_t edge = std::max(width, height); edge > 1; edge /= 2) ++levels;
    return levels;
}

}  // namespace texmint::testing
