// Small whole image files, written byte by byte: TGA, BMP, DDS and PNG (deflated with zlib,
// with real checksums so that strict readers take them). For the suites of the pixel check and
// the budget; link zlib.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/images.h"

// Whole images, in a namespace of their own beside the headers of "support/images.h".
namespace texmint::testing::whole {

using Texel = std::array<std::uint8_t, 4>;  // R, G, B, A

// A width x height picture, rows top to bottom, every texel `fill`.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<Texel> texels;

    Picture(std::uint32_t w, std::uint32_t h, Texel fill = {40, 80, 120, 255})
        : width(w), height(h), texels(std::size_t{w} * h, fill) {}
    Texel& at(std::uint32_t x, std::uint32_t y) { return texels[std::size_t{y} * width + x]; }
};

// An uncompressed (or run-length encoded) true-colour TGA of 32 or 16 bits per pixel,
// bottom-up, with `attribute_bits` in its descriptor. 16 bits keep the top bit for alpha >= 128.
inline std::string tga(const Picture& p, std::uint8_t bits, std::uint8_t attribute_bits,
                       bool rle = false) {
    std::string out(12, '\0');
    out[2] = static_cast<char>(rle ? 10 : 2);
    put_le16(out, static_cast<std::uint16_t>(p.width));
    put_le16(out, static_cast<std::uint16_t>(p.height));
    out.push_back(static_cast<char>(bits));
    out.push_back(static_cast<char>(attribute_bits));
    auto value = [&](const Texel& t) {
        std::string v;
        if (bits == 16) {
            const unsigned packed =
                (t[3] >= 128 ? 0x8000u : 0u) | (t[0] >> 3) << 10 | (t[1] >> 3) << 5 | (t[2] >> 3);
            put_le16(v, static_cast<std::uint16_t>(packed));
        } else {
            v = {static_cast<char>(t[2]), static_cast<char>(t[1]), static_cast<char>(t[0])};
            if (bits == 32) v.push_back(static_cast<char>(t[3]));
        }
        return v;
    };
    for (std::uint32_t y = p.height; y-- > 0;) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            // Run-length encoded: one raw packet per pixel, except runs of equal texels.
            const Texel& t = p.texels[std::size_t{y} * p.width + x];
            if (rle) {
                std::uint32_t run = 1;
                while (x + run < p.width && run < 128 &&
                       p.texels[std::size_t{y} * p.width + x + run] == t) {
                    ++run;
                }
                out.push_back(static_cast<char>(run > 1 ? 0x80 | (run - 1) : 0));
                out += value(t);
                x += run - 1;
            } else {
                out += value(t);
            }
        }
    }
    return out;
}

// A colour-mapped TGA with a 32-bit map: each texel's index is its position in `map`.
inline std::string tga_mapped(const std::vector<std::uint8_t>& indices, std::uint32_t width,
                              const std::vector<Texel>& map) {
    std::string out = {0, 1, 1};
    put_le16(out, 0);
    put_le16(out, static_cast<std::uint16_t>(map.size()));
    out.push_back(32);
    put_le16(out, 0);
    put_le16(out, 0);
    put_le16(out, static_cast<std::uint16_t>(width));
    put_le16(out, static_cast<std::uint16_t>(indices.size() / width));
    out.push_back(8);
    out.push_back(0x28);  // top-down, eight attribute bits
    for (const Texel& t : map) {
        out += {static_cast<char>(t[2]), static_cast<char>(t[1]), static_cast<char>(t[0]),
                static_cast<char>(t[3])};
    }
    for (std::uint8_t index : indices) out.push_back(static_cast<char>(index));
    return out;
}

// A 32-bit BMP, bottom-up: BI_RGB (alpha in the fourth byte) or, with `v5`, BI_BITFIELDS with
// an alpha mask in a 124-byte header.
inline std::string bmp32(const Picture& p, bool v5) {
    const std::uint32_t header = v5 ? 124 : 40, offset = 14 + header;
    std::string out = "BM";
    put_le32(out, offset + p.width * p.height * 4);
    put_le32(out, 0);
    put_le32(out, offset);
    put_le32(out, header);
    put_le32(out, p.width);
    put_le32(out, p.height);
    put_le16(out, 1);
    put_le16(out, 32);
    put_le32(out, v5 ? 3 : 0);
    put_le32(out, p.width * p.height * 4);
    for (int i = 0; i < 4; ++i) put_le32(out, 0);
    if (v5) {
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
            put_le32(out, mask);
        }
        out.append(124 - 56, '\0');
    }
    for (std::uint32_t y = p.height; y-- > 0;) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const Texel& t = p.texels[std::size_t{y} * p.width + x];
            out += {static_cast<char>(t[2]), static_cast<char>(t[1]), static_cast<char>(t[0]),
                    static_cast<char>(t[3])};
        }
    }
    return out;
}

// An 8-bit run-length encoded BMP of a two-entry palette: `codes` are the RLE8 bytes.
inline std::string bmp_rle8(std::uint32_t width, std::uint32_t height, std::string_view codes) {
    const std::uint32_t offset = 14 + 40 + 8;
    std::string out = "BM";
    put_le32(out, offset + static_cast<std::uint32_t>(codes.size()));
    put_le32(out, 0);
    put_le32(out, offset);
    put_le32(out, 40);
    put_le32(out, width);
    put_le32(out, height);
    put_le16(out, 1);
    put_le16(out, 8);
    put_le32(out, 1);  // BI_RLE8
    put_le32(out, static_cast<std::uint32_t>(codes.size()));
    put_le32(out, 0);
    put_le32(out, 0);
    put_le32(out, 2);  // colours used
    put_le32(out, 0);
    out += std::string("\x20\x40\x60\x00\x90\xA0\xB0\x00", 8);
    out += codes;
    return out;
}

// A DDS with the legacy header: `fourcc` ("DXT1", "DXT3", "DXT5") with `data` as the top level,
// one level.
inline std::string dds(std::uint32_t width, std::uint32_t height, std::string_view fourcc,
                       std::string_view data) {
    std::string out = "DDS ";
    put_le32(out, 124);
    put_le32(out, 0x1007);
    put_le32(out, height);
    put_le32(out, width);
    out.resize(76, '\0');
    put_le32(out, 32);
    put_le32(out, 0x4);  // FourCC
    out += fourcc;
    out.resize(128, '\0');
    out += data;
    return out;
}

// A DDS with the DX10 header and R8G8B8A8_UNORM texels.
inline std::string dds_rgba(const Picture& p) {
    std::string out = dds(p.width, p.height, "DX10", "");
    put_le32(out, 28);  // DXGI_FORMAT_R8G8B8A8_UNORM
    put_le32(out, 3);   // a 2D texture
    put_le32(out, 0);
    put_le32(out, 1);
    put_le32(out, 0);
    for (const Texel& t : p.texels) out.append(reinterpret_cast<const char*>(t.data()), 4);
    return out;
}

// One BC1 block: endpoints c0, c1 (565) and 16 two-bit indices, texel 0 in the lowest bits.
inline std::string bc1_block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    std::string out;
    put_le16(out, c0);
    put_le16(out, c1);
    put_le32(out, indices);
    return out;
}

// One BC3 block: alpha endpoints and 16 three-bit alpha indices, then an opaque colour block.
inline std::string bc3_block(std::uint8_t a0, std::uint8_t a1, std::uint64_t alpha_indices) {
    std::string out = {static_cast<char>(a0), static_cast<char>(a1)};
    for (int i = 0; i < 6; ++i) out.push_back(static_cast<char>(alpha_indices >> (8 * i)));
    return out + bc1_block(0xF800, 0x001F, 0);
}

// A BC7 block from (value, bit count) fields, least significant bit first (a count of at
// most 64); the rest is zero.
inline std::string bc7_block(std::initializer_list<std::pair<std::uint64_t, int>> fields) {
    std::array<std::uint8_t, 16> block{};
    int at = 0;
    for (const auto& [value, count] : fields) {
        for (int i = 0; i < count; ++i, ++at) {
            if ((value >> i) & 1) block[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
        }
    }
    return std::string(block.begin(), block.end());
}

// A DDS with the DX10 header and BC7_UNORM blocks.
inline std::string dds_bc7(std::uint32_t width, std::uint32_t height, std::string_view blocks) {
    std::string out = dds(width, height, "DX10", "");
    put_le32(out, 98);  // DXGI_FORMAT_BC7_UNORM
    put_le32(out, 3);
    put_le32(out, 0);
    put_le32(out, 1);
    put_le32(out, 0);
    return out + std::string(blocks);
}

inline std::string png_chunk_crc(std::string_view type, std::string_view data) {
    std::string out;
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type) + std::string(data);
    out += body;
    put_be32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    return out;
}

// A PNG of colour type 6 (8 or 16 bits), 2 or 3 (8 bits; indexed texels hold the index in R),
// rows filtered with `filter` (0 to 4), interlaced with Adam7 when `interlaced`; `chunks`
// (such as PLTE and tRNS) go before the image data.
inline std::string png_image(const Picture& p, std::uint8_t colour, std::uint8_t depth,
                             bool interlaced = false, std::string_view chunks = {},
                             std::uint8_t filter = 0) {
    const unsigned channels = colour == 6 ? 4 : colour == 2 ? 3 : 1;
    const std::size_t bpp = channels * depth / 8;
    auto sample_bytes = [&](const Texel& t) {
        std::string v;
        for (unsigned c = 0; c < channels; ++c) {
            v.push_back(static_cast<char>(t[c]));
            if (depth == 16) v.push_back(static_cast<char>(c == 3 ? t[c] : 0));
        }
        return v;
    };
    // Alpha at 16 bits: the texel's alpha byte twice (0xFF -> 0xFFFF), except that an alpha of
    // 254 writes 0xFEFF and a texel's G of 1 writes the alpha as 0xFF00.
    auto wide_alpha = [&](const Texel& t, std::string& v) {
        if (depth != 16 || channels != 4) return;
        std::uint16_t a = static_cast<std::uint16_t>(t[3] << 8 | t[3]);
        if (t[3] == 254) a = 0xFEFF;
        if (t[1] == 1) a = 0xFF00;
        v[6] = static_cast<char>(a >> 8);
        v[7] = static_cast<char>(a);
    };
    std::string raw;
    const std::array<std::array<std::uint32_t, 4>, 7> adam7 = {{{0, 0, 8, 8},
                                                                {4, 0, 8, 8},
                                                                {0, 4, 4, 8},
                                                                {2, 0, 4, 4},
                                                                {0, 2, 2, 4},
                                                                {1, 0, 2, 2},
                                                                {0, 1, 1, 2}}};
    const std::vector<std::array<std::uint32_t, 4>> passes =
        interlaced ? std::vector(adam7.begin(), adam7.end())
                   : std::vector<std::array<std::uint32_t, 4>>{{0, 0, 1, 1}};
    for (const auto& [x0, y0, dx, dy] : passes) {
        std::string previous;
        for (std::uint32_t y = y0; y < p.height; y += dy) {
            std::string row;
            for (std::uint32_t x = x0; x < p.width; x += dx) {
                std::string v = sample_bytes(p.texels[std::size_t{y} * p.width + x]);
                wide_alpha(p.texels[std::size_t{y} * p.width + x], v);
                row += v;
            }
            if (row.empty()) continue;
            if (previous.empty()) previous.assign(row.size(), '\0');
            std::string filtered = row;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const int left = i >= bpp ? static_cast<std::uint8_t>(row[i - bpp]) : 0;
                const int up = static_cast<std::uint8_t>(previous[i]);
                const int upper_left = i >= bpp ? static_cast<std::uint8_t>(previous[i - bpp]) : 0;
                int predictor = 0;
                if (filter == 1) predictor = left;
                if (filter == 2) predictor = up;
                if (filter == 3) predictor = (left + up) / 2;
                if (filter == 4) {
                    const int q = left + up - upper_left, pa = std::abs(q - left),
                              pb = std::abs(q - up), pc = std::abs(q - upper_left);
                    predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upper_left;
                }
                filtered[i] = static_cast<char>(static_cast<std::uint8_t>(row[i]) - predictor);
            }
            raw.push_back(static_cast<char>(filter));
            raw += filtered;
            previous = row;
        }
    }
    uLongf size = compressBound(raw.size());
    std::string deflated(size, '\0');
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    deflated.resize(size);
    std::string ihdr;
    put_be32(ihdr, p.width);
    put_be32(ihdr, p.height);
    ihdr += {static_cast<char>(depth), static_cast<char>(colour), 0, 0,
             static_cast<char>(interlaced ? 1 : 0)};
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk_crc("IHDR", ihdr) + std::string(chunks) +
           png_chunk_crc("IDAT", deflated) + png_chunk_crc("IEND", "");
}

}  // namespace texmint::testing::whole
