#include "intake/dds_texels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "intake/dds_blocks.h"
#include "intake/dds_layout.h"

namespace texmint::intake {
namespace {

bool read_blocks(PixelReader& reader, const DdsLayout& layout, DecodedImage& image) {
    const std::size_t size = dds_block_bytes(layout.texels);
    const std::uint32_t blocks_x = (image.width + 3) / 4, blocks_y = (image.height + 3) / 4;
    std::vector<std::uint8_t> row(blocks_x * size);
    for (std::uint32_t by = 0; by < blocks_y; ++by) {
        if (!reader.read(row)) return false;
        for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
            const auto block = decode_dds_block(layout, row.data() + bx * size);
            for (int t = 0; t < 16; ++t) {
                const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
                if (x >= image.width || y >= image.height) continue;
                std::memcpy(&image.rgba[(std::size_t{y} * image.width + x) * 4], block[t].data(),
                            4);
            }
        }
    }
    return true;
}

bool read_masked(PixelReader& reader, const DdsLayout& l, DecodedImage& image) {
    const std::size_t bytes = l.bits / 8;
    std::vector<std::uint8_t> row(std::size_t{image.width} * bytes);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        if (!reader.read(row)) return false;
        std::uint8_t* out = image.rgba.data() + std::size_t{y} * image.width * 4;
        for (std::uint32_t x = 0; x < image.width; ++x, out += 4) {
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < bytes; ++b)
                v |= std::uint32_t{row[x * bytes + b]} << (8 * b);
            std::memcpy(out, decode_masked_texel(l, v).data(), 4);
        }
    }
    return true;
}

}  // namespace

std::optional<DecodedImage> dds_top_texels(PixelReader& reader, std::uint64_t most_texels) {
    const std::optional<DdsTop> top = read_dds_top(reader);
    if (!top) return std::nullopt;
    const DdsTexels texels = top->layout.texels;
    const bool decoded = texels == DdsTexels::kBC1 || texels == DdsTexels::kBC2 ||
                         texels == DdsTexels::kBC3 || texels == DdsTexels::kMasked;
    if (!decoded || std::uint64_t{top->width} * top->height > most_texels) return std::nullopt;
    DecodedImage image{top->width, top->height, {}};
    image.rgba.resize(std::size_t{top->width} * top->height * 4);
    const bool read = texels == DdsTexels::kMasked ? read_masked(reader, top->layout, image)
                                                   : read_blocks(reader, top->layout, image);
    if (!read) return std::nullopt;
    if (top->layout.premultiplied) unpremultiply(image);
    return image;
}

}  // namespace texmint::intake
