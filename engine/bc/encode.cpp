// Single blocks and whole levels: splitting the image into blocks and the blocks among threads.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <thread>

#include "alpha_block.h"
#include "bc.h"
#include "colour_block.h"

namespace texmint::engine::bc {
namespace {

constexpr int kTransparentBelow = 128;

std::uint16_t transparent_texels(const std::uint8_t rgba[64], std::uint16_t mask) {
    std::uint16_t t = 0;
    for (int i = 0; i < 16; ++i) {
        if (((mask >> i) & 1) && rgba[4 * i + 3] < kTransparentBelow) t |= 1u << i;
    }
    return t;
}

// Copies the texels of block (bx, by) and marks which of them lie inside the image.
std::uint16_t load_block(std::span<const std::uint8_t> rgba, std::uint32_t width,
                         std::uint32_t height, std::uint32_t bx, std::uint32_t by,
                         std::uint8_t block[64]) {
    std::memset(block, 0, 64);
    std::uint16_t mask = 0;
    for (std::uint32_t y = 0; y < 4; ++y) {
        const std::uint32_t py = by * 4 + y;
        if (py >= height) break;
        const std::uint32_t cols = std::min<std::uint32_t>(4, width - bx * 4);
        std::memcpy(block + 16 * y, rgba.data() + (std::size_t{py} * width + bx * 4) * 4, cols * 4);
        for (std::uint32_t x = 0; x < cols; ++x) mask |= 1u << (4 * y + x);
    }
    return mask;
}

void encode_row(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                BlockFormat format, std::uint32_t by, std::uint8_t* out) {
    const std::uint32_t blocks_x = (width + 3) / 4;
    const std::size_t size = format == BlockFormat::kBC1 ? 8 : 16;
    std::uint8_t block[64];
    for (std::uint32_t bx = 0; bx < blocks_x; ++bx) {
        const std::uint16_t mask = load_block(rgba, width, height, bx, by, block);
        if (format == BlockFormat::kBC1) {
            encode_bc1_block(block, mask, out + bx * size);
        } else {
            encode_bc3_block(block, mask, out + bx * size);
        }
    }
}

}  // namespace

void encode_bc1_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[8]) {
    const std::uint16_t transparent = transparent_texels(rgba, mask);
    encode_colour_block(rgba, mask & ~transparent, transparent, ColourMode::kBestOfBoth, out);
}

void encode_bc1_color_block_opaque(const std::uint8_t rgba[64], std::uint16_t mask,
                                   std::uint8_t out[8]) {
    encode_colour_block(rgba, mask, 0, ColourMode::kFourOnly, out);
}

void encode_bc3_alpha_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[8]) {
    encode_alpha_block(rgba, mask, out);
}

void encode_bc3_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[16]) {
    encode_alpha_block(rgba, mask, out);
    encode_colour_block(rgba, mask, 0, ColourMode::kFourOnly, out + 8);
}

std::vector<std::uint8_t> encode_level(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height, BlockFormat format, unsigned threads) {
    assert(rgba.size() >= std::size_t{width} * height * 4);
    const std::uint32_t blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
    const std::size_t row_bytes = std::size_t{blocks_x} * (format == BlockFormat::kBC1 ? 8 : 16);
    std::vector<std::uint8_t> out(row_bytes * blocks_y);
    if (out.empty()) return out;

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, blocks_y);
    // Workers take block rows in turn; every block is encoded alone, so the result does not
    // depend on the number of threads.
    std::atomic<std::uint32_t> next_row{0};
    const auto work = [&] {
        for (std::uint32_t by; (by = next_row.fetch_add(1)) < blocks_y;) {
            encode_row(rgba, width, height, format, by, out.data() + by * row_bytes);
        }
    };
    std::vector<std::jthread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    return out;
}

}  // namespace texmint::engine::bc
