// Small image headers built in the test: just the bytes each probe rule reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace texmint::testing_support {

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

}  // namespace texmint::testing_support
