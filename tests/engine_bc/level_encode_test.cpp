// Whole levels: block layout, edge blocks, threads.
#include <gtest/gtest.h>

#include "test_images.h"

namespace texmint::engine::bc {
namespace {

using testing::Image;

TEST(EncodeLevel, SizeCoversPartialBlocks) {
    struct Case {
        std::uint32_t w, h;
        std::size_t blocks;
    };
    for (const Case c : {Case{1, 1, 1}, Case{2, 2, 1}, Case{4, 4, 1}, Case{5, 3, 2}, Case{8, 9, 6},
                         Case{0, 7, 0}}) {
        const Image img(std::size_t{c.w} * c.h * 4, 200);
        EXPECT_EQ(encode_level(img, c.w, c.h, BlockFormat::kBC1).size(), c.blocks * 8);
        EXPECT_EQ(encode_level(img, c.w, c.h, BlockFormat::kBC3).size(), c.blocks * 16);
    }
}

TEST(EncodeLevel, EdgeBlocksIgnoreTexelsOutsideTheImage) {
    // Two exact colours in a 6x5 image: every edge block holds only those, so any pull from
    // texels outside the image would show as an error inside it.
    const std::uint32_t w = 6, h = 5;
    Image img(w * h * 4);
    for (std::uint32_t i = 0; i < w * h; ++i) {
        const bool first = (i % 3) == 0;
        img[4 * i] = first ? 0xFF : 0x08, img[4 * i + 1] = first ? 0xFF : 0x04;
        img[4 * i + 2] = first ? 0xFF : 0x08, img[4 * i + 3] = 255;
    }
    for (auto [format, codec] : {std::pair{BlockFormat::kBC1, BlockCodec::kBC1},
                                 std::pair{BlockFormat::kBC3, BlockCodec::kBC3}}) {
        const Image out = testing::decode_level(encode_level(img, w, h, format), w, h, codec);
        EXPECT_EQ(out, img);
    }
}

TEST(EncodeLevel, ThreadCountDoesNotChangeTheOutput) {
    Image img = testing::random_image(37, 61, 5);
    for (std::size_t i = 3; i < img.size(); i += 16) img[i] = static_cast<std::uint8_t>(i % 256);
    for (auto format : {BlockFormat::kBC1, BlockFormat::kBC3}) {
        const auto one = encode_level(img, 37, 61, format, 1);
        EXPECT_EQ(encode_level(img, 37, 61, format, 2), one);
        EXPECT_EQ(encode_level(img, 37, 61, format, 7), one);
        EXPECT_EQ(encode_level(img, 37, 61, format, 0), one);
    }
}

}  // namespace
}  // namespace texmint::engine::bc
