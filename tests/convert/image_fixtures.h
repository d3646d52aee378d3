// Small images written by the tests (uncompressed TGA and BMP), and a reader for the
// legacy DDS header the engine writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace texmint::testing {

inline void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::uint32_t get_le32(const std::string& in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

// A 32-bit TGA (bottom-up BGRA), a diagonal gradient whose alpha runs 0 to 255.
inline std::string tga_with_alpha(std::uint16_t width, std::uint16_t height) {
    std::string out(12, '\0');
    out[2] = 2;  // uncompressed true-colour
    put_le(out, width, 2);
    put_le(out, height, 2);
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
    put_le(out, 54 + row * height, 4);
    put_le(out, 0, 4);
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, width, 4);
    put_le(out, height, 4);
    put_le(out, 1, 2);
    put_le(out, 24, 2);
    put_le(out, 0, 4);
    put_le(out, row * height, 4);
    for (int i = 0; i < 4; ++i) put_le(out, 0, 4);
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
