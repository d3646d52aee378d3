// Single blocks and whole levels: splitting the image into batches of blocks and the block rows
// among threads.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <thread>

#include "alpha_batch.h"
#include "bc.h"
#include "block_batch.h"
#include "colour_batch.h"
#include "colour_block.h"
#include "mean_light.h"
#include "unit_length.h"

namespace texmint::engine::bc {
namespace {

std::size_t block_size(BlockFormat format) {
    return format == BlockFormat::kBC1 ? 8 : 16;
}

// One block's 16 texels (64 bytes, row-major RGBA) into a lane of the batch.
void put_block(const std::uint8_t rgba[64], std::uint16_t mask, int lane, BlockBatch& batch) {
    for (int t = 0; t < 16; ++t) std::memcpy(&batch.texel[t][lane], rgba + 4 * t, 4);
    batch.inside[lane] = mask;
}

// The lane's texels back as 64 bytes of RGBA.
void take_block(const BlockBatch& batch, int lane, std::uint8_t rgba[64]) {
    for (int t = 0; t < 16; ++t) std::memcpy(rgba + 4 * t, &batch.texel[t][lane], 4);
}

// Blocks first_bx .. first_bx + count - 1 of block row `by`, with the texels outside the image
// left out of their masks.
void load_batch(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                std::uint32_t by, std::uint32_t first_bx, int count, BlockBatch& batch) {
    batch = BlockBatch{};
    batch.count = count;
    for (int lane = 0; lane < count; ++lane) {
        const std::uint32_t x0 = (first_bx + lane) * 4;
        const std::uint32_t cols = std::min<std::uint32_t>(4, width - x0);
        for (std::uint32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
            const std::uint8_t* row = rgba.data() + (std::size_t{by * 4 + y} * width + x0) * 4;
            for (std::uint32_t x = 0; x < cols; ++x) {
                std::memcpy(&batch.texel[4 * y + x][lane], row + 4 * x, 4);
                batch.inside[lane] |= static_cast<std::uint16_t>(1u << (4 * y + x));
            }
        }
    }
}

constexpr int kTransparentBelow = 128;

std::uint16_t transparent_texels(const std::uint8_t rgba[64], std::uint16_t mask) {
    std::uint16_t t = 0;
    for (int i = 0; i < 16; ++i) {
        if (((mask >> i) & 1) && rgba[4 * i + 3] < kTransparentBelow) t |= 1u << i;
    }
    return t;
}

// The colour halves of the batch's blocks, one block at a time with the exhaustive search.
void encode_colours_exhaustively(const BlockBatch& batch, ColourMode mode, std::uint8_t* out,
                                 std::size_t stride) {
    for (int lane = 0; lane < batch.count; ++lane) {
        std::uint8_t rgba[64];
        take_block(batch, lane, rgba);
        const std::uint16_t mask = batch.inside[lane];
        const std::uint16_t transparent =
            mode == ColourMode::kBestOfBoth ? transparent_texels(rgba, mask) : 0;
        encode_colour_block(rgba, mask & ~transparent, transparent, mode, out + lane * stride);
    }
}

void encode_colours(const BlockBatch& batch, ColourMode mode, ColourSearch search,
                    std::uint8_t* out, std::size_t stride) {
    if (search == ColourSearch::kExhaustive) {
        encode_colours_exhaustively(batch, mode, out, stride);
    } else {
        encode_colour_batch(batch, mode, out, stride);
    }
}

// The refinement the settings ask for, block by block over the fitted colour halves.
void refine_colours(const BlockBatch& batch, BlockFormat format, Refinement refinement,
                    std::uint8_t* out, std::size_t stride) {
    const bool bc1 = format == BlockFormat::kBC1;
    for (int lane = 0; lane < batch.count; ++lane) {
        std::uint8_t rgba[64];
        take_block(batch, lane, rgba);
        const std::uint16_t mask = batch.inside[lane];
        const std::uint16_t transparent = bc1 ? transparent_texels(rgba, mask) : 0;
        std::uint8_t* block = out + lane * stride;
        if (refinement == Refinement::kMeanLight) {
            keep_mean_light(rgba, mask & ~transparent, transparent, !bc1, block);
        } else {
            keep_unit_length(rgba, mask & ~transparent, transparent, !bc1, block);
        }
    }
}

void encode_batch(const BlockBatch& batch, BlockFormat format, const EncodeSettings& settings,
                  std::uint8_t* out) {
    const bool bc1 = format == BlockFormat::kBC1;
    std::uint8_t* colour = bc1 ? out : out + 8;
    const std::size_t stride = bc1 ? 8 : 16;
    if (!bc1) encode_alpha_batch(batch, out, 16, settings.alpha_cut);
    encode_colours(batch, bc1 ? ColourMode::kBestOfBoth : ColourMode::kFourOnly, settings.search,
                   colour, stride);
    if (settings.refinement != Refinement::kNone) {
        refine_colours(batch, format, settings.refinement, colour, stride);
    }
}

void encode_row(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                BlockFormat format, const EncodeSettings& settings, std::uint32_t by,
                std::uint8_t* out) {
    const std::uint32_t blocks_x = (width + 3) / 4;
    BlockBatch batch;
    for (std::uint32_t bx = 0; bx < blocks_x; bx += kLanes) {
        const int count = static_cast<int>(std::min<std::uint32_t>(kLanes, blocks_x - bx));
        load_batch(rgba, width, height, by, bx, count, batch);
        encode_batch(batch, format, settings, out + bx * block_size(format));
    }
}

void encode_one(const std::uint8_t rgba[64], std::uint16_t mask, BlockFormat format,
                std::uint8_t* out) {
    BlockBatch batch;
    batch.count = 1;
    put_block(rgba, mask, 0, batch);
    encode_batch(batch, format, {}, out);
}

}  // namespace

void encode_bc1_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[8]) {
    encode_one(rgba, mask, BlockFormat::kBC1, out);
}

void encode_bc1_color_block_opaque(const std::uint8_t rgba[64], std::uint16_t mask,
                                   std::uint8_t out[8]) {
    BlockBatch batch;
    batch.count = 1;
    put_block(rgba, mask, 0, batch);
    encode_colour_batch(batch, ColourMode::kFourOnly, out, 8);
}

void encode_bc3_alpha_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[8],
                            std::uint8_t alpha_cut) {
    BlockBatch batch;
    batch.count = 1;
    put_block(rgba, mask, 0, batch);
    encode_alpha_batch(batch, out, 8, alpha_cut);
}

void encode_bc3_block(const std::uint8_t rgba[64], std::uint16_t mask, std::uint8_t out[16]) {
    encode_one(rgba, mask, BlockFormat::kBC3, out);
}

std::size_t level_size(std::uint32_t width, std::uint32_t height, BlockFormat format) {
    return std::size_t{(width + 3) / 4} * ((height + 3) / 4) * block_size(format);
}

void encode_block_rows(std::span<const std::uint8_t> rgba, std::uint32_t width,
                       std::uint32_t height, BlockFormat format, const EncodeSettings& settings,
                       std::uint32_t first_row, std::uint32_t end_row, std::uint8_t* out) {
    assert(rgba.size() >= std::size_t{width} * height * 4);
    assert(first_row <= end_row && end_row <= (height + 3) / 4);
    const std::size_t row_bytes = std::size_t{(width + 3) / 4} * block_size(format);
    for (std::uint32_t by = first_row; by < end_row; ++by) {
        encode_row(rgba, width, height, format, settings, by, out + by * row_bytes);
    }
}

std::vector<std::uint8_t> encode_level(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height, BlockFormat format, unsigned threads,
                                       const EncodeSettings& settings) {
    assert(rgba.size() >= std::size_t{width} * height * 4);
    const std::uint32_t blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
    const std::size_t row_bytes = std::size_t{blocks_x} * block_size(format);
    std::vector<std::uint8_t> out(row_bytes * blocks_y);
    if (out.empty()) return out;

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, blocks_y);
    // Workers take block rows in turn; every block is encoded alone, so the result does not
    // depend on the number of threads.
    std::atomic<std::uint32_t> next_row{0};
    const auto work = [&] {
        for (std::uint32_t by; (by = next_row.fetch_add(1)) < blocks_y;) {
            encode_row(rgba, width, height, format, settings, by, out.data() + by * row_bytes);
        }
    };
    std::vector<std::jthread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    return out;
}

}  // namespace texmint::engine::bc
