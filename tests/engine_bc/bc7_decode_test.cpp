// BC7 decoding of blocks assembled field by field from the format's layout of each mode.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "bc/bc.h"

namespace texmint::engine::bc {
namespace {

using Texel = std::array<int, 4>;

// Packs (value, bit count) fields least significant bit first into a 128-bit block.
class BlockWriter {
  public:
    BlockWriter& put(int value, int bits) {
        for (int i = 0; i < bits; ++i, ++pos_) {
            if ((value >> i) & 1) block_[pos_ / 8] |= static_cast<std::uint8_t>(1 << (pos_ % 8));
        }
        return *this;
    }
    BlockWriter& repeat(int value, int bits, int times) {
        for (int i = 0; i < times; ++i) put(value, bits);
        return *this;
    }
    std::array<std::uint8_t, 16> finish() const {
        EXPECT_EQ(pos_, 128);
        return block_;
    }

  private:
    std::array<std::uint8_t, 16> block_{};
    int pos_ = 0;
};

std::vector<Texel> decode(const std::array<std::uint8_t, 16>& block) {
    std::uint8_t out[64];
    EXPECT_TRUE(decode_block(BlockCodec::kBC7, block.data(), out));
    std::vector<Texel> t;
    for (int i = 0; i < 16; ++i)
        t.push_back({out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3]});
    return t;
}

TEST(DecodeBc7, Mode6InterpolatesWithFourBitIndices) {
    BlockWriter w;
    w.put(1 << 6, 7);
    w.put(127, 7).put(0, 7);  // R
    w.put(64, 7).put(0, 7);   // G
    w.put(0, 7).put(127, 7);  // B
    w.put(127, 7).put(0, 7);  // A
    w.put(1, 1).put(0, 1);    // p-bits
    w.put(0, 3);              // texel 0 (anchor)
    for (int t = 1; t < 16; ++t) w.put(t, 4);
    const auto px = decode(w.finish());
    EXPECT_EQ(px[0], (Texel{255, 129, 1, 255}));
    EXPECT_EQ(px[15], (Texel{0, 0, 254, 0}));
    EXPECT_EQ(px[5][0], 171);  // weight 21 of 64
    EXPECT_EQ(px[8][3], 120);  // weight 34 of 64
}

TEST(DecodeBc7, Mode5RotationSwapsAlphaIntoRed) {
    BlockWriter w;
    w.put(1 << 5, 6).put(1, 2);                 // mode 5, rotation 1
    w.put(127, 7).put(0, 7);                    // R
    w.put(0, 7).put(0, 7).put(0, 7).put(0, 7);  // G, B
    w.put(0, 8).put(200, 8);                    // A
    w.put(0, 1).repeat(0, 2, 15);               // colour indices
    w.put(1, 1).repeat(3, 2, 15);               // alpha indices
    const auto px = decode(w.finish());
    EXPECT_EQ(px[0], (Texel{66, 0, 0, 255}));
    EXPECT_EQ(px[1], (Texel{200, 0, 0, 255}));
}

std::array<std::uint8_t, 16> mode4_block(int selector) {
    BlockWriter w;
    w.put(1 << 4, 5).put(0, 2).put(selector, 1);
    w.put(31, 5).put(0, 5).repeat(0, 5, 4);  // R, then G and B
    w.put(63, 6).put(0, 6);                  // A
    w.put(1, 1).repeat(3, 2, 15);            // 2-bit indices
    w.put(3, 2).repeat(7, 3, 15);            // 3-bit indices
    return w.finish();
}

TEST(DecodeBc7, Mode4SelectorChoosesWhichIndicesDriveColour) {
    const auto colour_2bit = decode(mode4_block(0));
    EXPECT_EQ(colour_2bit[0], (Texel{171, 0, 0, 147}));
    EXPECT_EQ(colour_2bit[1], (Texel{0, 0, 0, 0}));
    const auto colour_3bit = decode(mode4_block(1));
    EXPECT_EQ(colour_3bit[0], (Texel{147, 0, 0, 171}));
    EXPECT_EQ(colour_3bit[1], (Texel{0, 0, 0, 0}));
}

TEST(DecodeBc7, Mode1TwoSubsetsWithSharedPBits) {
    BlockWriter w;
    w.put(2, 2).put(13, 6);                       // mode 1, partition 13: rows 0-1 | rows 2-3
    w.put(63, 6).put(63, 6).put(0, 6).put(0, 6);  // R of the four endpoints
    w.repeat(0, 6, 4);                            // G
    w.put(0, 6).put(0, 6).put(40, 6).put(40, 6);  // B
    w.put(1, 1).put(0, 1);                        // p-bit per subset
    w.put(0, 2).repeat(0, 3, 14).put(0, 2);       // texels 0 and 15 are anchors
    const auto px = decode(w.finish());
    EXPECT_EQ(px[0], (Texel{255, 2, 2, 255}));  // the p-bit also lands in G and B
    EXPECT_EQ(px[7], (Texel{255, 2, 2, 255}));
    EXPECT_EQ(px[8], (Texel{0, 0, 161, 255}));
    EXPECT_EQ(px[15], (Texel{0, 0, 161, 255}));
}

TEST(DecodeBc7, Mode0ThreeSubsetsWithEndpointPBits) {
    BlockWriter w;
    w.put(1, 1).put(0, 4);                                        // mode 0, partition 0
    w.put(15, 4).put(15, 4).repeat(0, 4, 4);                      // R
    w.put(0, 4).put(0, 4).put(15, 4).put(15, 4).repeat(0, 4, 2);  // G
    w.repeat(0, 4, 4).put(8, 4).put(8, 4);                        // B
    w.put(1, 1).put(1, 1).put(1, 1).put(1, 1).put(0, 1).put(0, 1);
    // Anchors: texel 0, texel 3 (subset 1), texel 15 (subset 2) store two bits.
    w.put(0, 2).repeat(0, 3, 2).put(0, 2).repeat(0, 3, 11).put(0, 2);
    const auto px = decode(w.finish());
    EXPECT_EQ(px[0], (Texel{255, 8, 8, 255}));
    EXPECT_EQ(px[2], (Texel{8, 255, 8, 255}));
    EXPECT_EQ(px[9], (Texel{0, 0, 132, 255}));
    EXPECT_EQ(px[15], (Texel{0, 0, 132, 255}));
}

TEST(DecodeBc7, ReservedModeDecodesToZeros) {
    std::array<std::uint8_t, 16> block{};
    block[5] = 0xAB;  // content after an invalid mode byte is ignored
    for (const Texel& t : decode(block)) EXPECT_EQ(t, (Texel{0, 0, 0, 0}));
}

}  // namespace
}  // namespace texmint::engine::bc
