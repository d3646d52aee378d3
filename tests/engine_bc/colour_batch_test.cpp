// The batched encoders: the same blocks from the AVX2 and the plain build, and from any company in
// the batch; the colour search close to the exhaustive one in quality.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bc/alpha_batch.h"
#include "bc/colour_batch.h"
#include "bc/kernels.h"
#include "test_images.h"

namespace texmint::engine::bc {
namespace {

// Random batches of every kind the encoder meets: noise, few colours, dark texels, partial masks
// (edge blocks) and, for BC1, some texels below the alpha threshold.
BlockBatch random_batch(std::mt19937& rng) {
    BlockBatch batch;
    batch.count = 1 + static_cast<int>(rng() % kLanes);
    for (int l = 0; l < batch.count; ++l) {
        const int kind = static_cast<int>(rng() % 4);
        const std::uint32_t palette[2] = {std::uint32_t(rng()), std::uint32_t(rng())};
        for (int t = 0; t < 16; ++t) {
            std::uint32_t texel = kind == 1 ? palette[rng() % 2] : std::uint32_t(rng());
            if (kind == 2) texel &= 0xFF0F0F0F;  // dark
            if (kind != 3) texel |= 0xFF000000;  // opaque unless noise in alpha too
            batch.texel[t][l] = texel;
        }
        batch.inside[l] = rng() % 3 == 0 ? static_cast<std::uint16_t>(rng()) : 0xFFFF;
    }
    return batch;
}

TEST(ColourBatch, Avx2AndPlainBuildsWriteTheSameBlocks) {
    if (!avx2_available()) GTEST_SKIP() << "this CPU runs the plain build only";
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        const BlockBatch batch = random_batch(rng);
        for (ColourMode mode : {ColourMode::kFourOnly, ColourMode::kBestOfBoth}) {
            std::uint8_t fast[kLanes * 8] = {}, plain_out[kLanes * 8] = {};
            encode_colour_batch(batch, mode, fast, 8);
            plain::encode_colour_batch(batch, mode, plain_out, 8);
            ASSERT_EQ(std::memcmp(fast, plain_out, sizeof fast), 0) << round;
        }
    }
}

TEST(ColourBatch, ABlocksResultDoesNotDependOnItsNeighbours) {
    std::mt19937 rng(11);
    for (int round = 0; round < 100; ++round) {
        BlockBatch batch = random_batch(rng);
        batch.count = kLanes;
        std::uint8_t together[kLanes * 8];
        encode_colour_batch(batch, ColourMode::kBestOfBoth, together, 8);
        const int lane = round % kLanes;
        BlockBatch alone;
        alone.count = 1;
        for (int t = 0; t < 16; ++t) alone.texel[t][0] = batch.texel[t][lane];
        alone.inside[0] = batch.inside[lane];
        std::uint8_t single[8];
        encode_colour_batch(alone, ColourMode::kBestOfBoth, single, 8);
        ASSERT_EQ(std::memcmp(single, together + 8 * lane, 8), 0) << round;
    }
}

// The alpha search gives the same blocks from both builds, and a block the same bytes alone as
// in company, with and without an alpha cut.
TEST(AlphaBatch, SameBlocksFromEitherBuildAndAlone) {
    std::mt19937 rng(5);
    for (int round = 0; round < 600; ++round) {
        BlockBatch batch = random_batch(rng);
        for (int l = 0; l < batch.count; ++l) {
            const int kind = static_cast<int>(rng() % 5);
            const int a = static_cast<int>(rng() % 256), b = static_cast<int>(rng() % 256);
            for (int t = 0; t < 16; ++t) {
                // Noise, two values, a gradient, values with 0 and 255, one value.
                int alpha = static_cast<int>(rng() % 256);
                if (kind == 1) alpha = rng() % 2 ? a : b;
                if (kind == 2) alpha = a + (b - a) * t / 15;
                if (kind == 3) alpha = t % 3 == 0 ? 0 : t % 3 == 1 ? 255 : a;
                if (kind == 4) alpha = a;
                batch.texel[t][l] = (batch.texel[t][l] & 0xFFFFFF) | std::uint32_t(alpha) << 24;
            }
        }
        for (const std::uint8_t cut : {0, 128, static_cast<int>(rng() % 256)}) {
            std::uint8_t lanes[kLanes * 8] = {}, plain_lanes[kLanes * 8] = {};
            encode_alpha_batch(batch, lanes, 8, cut);
            plain::encode_alpha_batch(batch, plain_lanes, 8, cut);
            ASSERT_EQ(std::memcmp(lanes, plain_lanes, sizeof lanes), 0) << round;
            for (int l = 0; l < batch.count; ++l) {
                std::uint8_t rgba[64], alone[8];
                for (int t = 0; t < 16; ++t) std::memcpy(rgba + 4 * t, &batch.texel[t][l], 4);
                encode_bc3_alpha_block(rgba, batch.inside[l], alone, cut);
                ASSERT_EQ(std::memcmp(alone, lanes + 8 * l, 8), 0) << round << " lane " << l;
            }
        }
    }
}

TEST(ColourBatch, FastSearchComesCloseToTheExhaustiveOne) {
    const testing::Image smooth = testing::smooth_image(128, 128);
    const testing::Image noisy = testing::random_image(64, 64, 3, 60, 190);
    using Case = std::pair<const testing::Image*, std::uint32_t>;
    for (const auto& [image, side] : {Case{&smooth, 128}, Case{&noisy, 64}}) {
        const auto decoded = [&](ColourSearch search) {
            return testing::decode_level(
                encode_level(*image, side, side, BlockFormat::kBC1, 1, {search}), side, side,
                BlockCodec::kBC1);
        };
        const double fast = testing::psnr(*image, decoded(ColourSearch::kFast), 0, 2);
        const double exhaustive = testing::psnr(*image, decoded(ColourSearch::kExhaustive), 0, 2);
        EXPECT_GT(fast, exhaustive - 0.15) << side;
    }
}

}  // namespace
}  // namespace texmint::engine::bc
