// BC1-BC5 decoding of hand-built blocks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "bc/bc.h"

namespace texmint::engine::bc {
namespace {

using Texel = std::array<int, 4>;

// Decodes blocks written out byte by byte and compares texels with values worked out by hand from
// the format's formulas, without using the encoder. Endpoint order selects the palette mode in BC1
// and in the alpha-style ramps, so tests swap the same endpoints to reach both. The index bytes
// mostly walk through the palette, so texel k shows entry k. Only the first texels are checked.
Texel texel(const std::uint8_t rgba[64], int i) {
    return {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
}

// Pure red and pure blue endpoints; texels 0-3 take indices 0, 1, 2, 3 (byte 0b11100100).
constexpr std::uint8_t kRed[2] = {0x00, 0xF8}, kBlue[2] = {0x1F, 0x00};

// Endpoints are stored low byte first, so red is 0xF800 and blue 0x001F. Red being larger selects
// four colours, and entry 2 is two thirds red: 2 * 255 / 3 = 170.
TEST(DecodeBc1, FourColourBlockInterpolatesThirds) {
    const std::uint8_t block[8] = {kRed[0], kRed[1], kBlue[0], kBlue[1], 0xE4, 0, 0, 0};
    std::uint8_t out[64];
    ASSERT_TRUE(decode_block(BlockCodec::kBC1, block, out));
    EXPECT_EQ(texel(out, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(texel(out, 1), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(texel(out, 2), (Texel{170, 0, 85, 255}));
    EXPECT_EQ(texel(out, 3), (Texel{85, 0, 170, 255}));
    EXPECT_EQ(texel(out, 4), (Texel{255, 0, 0, 255}));  // index 0
}

TEST(DecodeBc1, ThreeColourBlockHasMidpointAndTransparentBlack) {
    const std::uint8_t block[8] = {kBlue[0], kBlue[1], kRed[0], kRed[1], 0xE4, 0, 0, 0};
    std::uint8_t out[64];
    decode_block(BlockCodec::kBC1, block, out);
    EXPECT_EQ(texel(out, 0), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(texel(out, 1), (Texel{255, 0, 0, 255}));
    // The midpoint of 0 and 255 is 127.5, which rounds up.
    EXPECT_EQ(texel(out, 2), (Texel{128, 0, 128, 255}));
    EXPECT_EQ(texel(out, 3), (Texel{0, 0, 0, 0}));
}

TEST(DecodeBc1, EqualEndpointsReadAsThreeColourBlock) {
    // 0xFF puts texels 0 to 3 on index 3, transparent black in this mode, while the zero byte
    // after it leaves texel 4 on index 0, plain red.
    const std::uint8_t block[8] = {kRed[0], kRed[1], kRed[0], kRed[1], 0xFF, 0, 0, 0};
    std::uint8_t out[64];
    decode_block(BlockCodec::kBC1, block, out);
    EXPECT_EQ(texel(out, 0), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(texel(out, 4), (Texel{255, 0, 0, 255}));
}

TEST(DecodeBc2, ExplicitAlphaAndAlwaysFourColours) {
    std::uint8_t block[16] = {0x10, 0xF0};  // texels 0..3: alpha 0, 15, 0, 15 (in 4-bit steps)
    const std::uint8_t colour[8] = {kBlue[0], kBlue[1], kRed[0], kRed[1], 0xE4, 0, 0, 0};
    std::copy(colour, colour + 8, block + 8);
    std::uint8_t out[64];
    decode_block(BlockCodec::kBC2, block, out);
    EXPECT_EQ(texel(out, 0), (Texel{0, 0, 255, 0}));
    // Alpha takes four bits per texel, low half of the byte first. 0x10 gives texel 1 the value 1,
    // which widens to 1 * 17 = 17; 15 widens to 255.
    EXPECT_EQ(texel(out, 1), (Texel{255, 0, 0, 17}));
    EXPECT_EQ(texel(out, 3), (Texel{170, 0, 85, 255}));  // c0 < c1 still gives four colours
}

TEST(DecodeBc3, EightValueAlphaRamp) {
    // a0=255 > a1=0: six interpolated values. Texels 0..7 take indices 0..7.
    std::uint8_t block[16] = {255, 0, 0x88, 0xC6, 0xFA, 0, 0, 0};
    // All colour indices are 0, so every texel is red; the last check shows that colour is read
    // from byte 8 onwards.
    const std::uint8_t colour[8] = {kRed[0], kRed[1], kBlue[0], kBlue[1], 0, 0, 0, 0};
    std::copy(colour, colour + 8, block + 8);
    std::uint8_t out[64];
    decode_block(BlockCodec::kBC3, block, out);
    // Entry 2 is 6 * 255 / 7 = 218.6, rounded to 219, and entry 7 is 255 / 7 = 36.4, rounded to
    // 36.
    const int expected[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[4 * i + 3], expected[i]) << i;
    EXPECT_EQ(texel(out, 0)[0], 255);
}

TEST(DecodeBc3, SixValueAlphaRampWithExactEnds) {
    std::uint8_t block[16] = {0, 255, 0x88, 0xC6, 0xFA, 0, 0, 0};
    std::uint8_t out[64];
    decode_block(BlockCodec::kBC3, block, out);
    // With a0 <= a1 the steps are fifths, so entry 2 is 255 / 5 = 51. Entries 6 and 7 are the
    // constants 0 and 255, which here equal the endpoints.
    const int expected[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[4 * i + 3], expected[i]) << i;
}

TEST(DecodeBc4, UnsignedFillsRedOnly) {
    const std::uint8_t block[8] = {200, 100, 0x88, 0xC6, 0xFA, 0, 0, 0};
    std::uint8_t out[64];
    ASSERT_TRUE(decode_block(BlockCodec::kBC4U, block, out));
    EXPECT_EQ(texel(out, 0), (Texel{200, 0, 0, 255}));
    EXPECT_EQ(texel(out, 1), (Texel{100, 0, 0, 255}));
    EXPECT_EQ(texel(out, 2), (Texel{186, 0, 0, 255}));  // (6*200 + 100) / 7 = 185.7
}

TEST(DecodeBc4, SignedMapsMinusOneToZeroAndOneTo255) {
    // 127 > -128 (read as -127): eight values from +1 down to -1.
    const std::uint8_t block[8] = {0x7F, 0x80, 0x88, 0xC6, 0xFA, 0, 0, 0};
    std::uint8_t out[64];
    decode_block(BlockCodec::kBC4S, block, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[4], 0);
    // Index 4 weighs the ends 4 to 3, so (4 * 1 - 3 * 1) / 7 = 1/7, and 8/7 * 127.5 = 145.7 rounds
    // to 146.
    EXPECT_EQ(out[4 * 4], 146);  // 1/7 -> (1/7 + 1) * 127.5
    // -127 <= 0: six-value mode, whose entries 6 and 7 are -1 and +1; 0 maps to the middle.
    const std::uint8_t six[8] = {0x81, 0x00, 0x88, 0xC6, 0xFA, 0, 0, 0};
    decode_block(BlockCodec::kBC4S, six, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4], 128);
    EXPECT_EQ(out[4 * 6], 0);
    EXPECT_EQ(out[4 * 7], 255);
}

TEST(DecodeBc5, RedAndGreenFromTwoChannelBlocks) {
    // The first eight bytes are red, with every index 0, so red is 10 throughout. In the green
    // half 0x01 gives texel 0 index 1, hence 240, and leaves texel 1 on index 0, hence 250.
    const std::uint8_t block[16] = {10, 20, 0, 0, 0, 0, 0, 0, 250, 240, 0x01, 0, 0, 0, 0, 0};
    std::uint8_t out[64];
    decode_block(BlockCodec::kBC5U, block, out);
    EXPECT_EQ(texel(out, 0), (Texel{10, 240, 0, 255}));
    EXPECT_EQ(texel(out, 1), (Texel{10, 250, 0, 255}));
    decode_block(BlockCodec::kBC5S, block, out);
    EXPECT_EQ(out[0], 138);  // 10/127 -> (10/127 + 1) * 127.5 = 137.54
}

// Eight bytes for sixteen texels is 4 bits per texel, sixteen bytes is 8; anything that steps
// through encoded blocks depends on these sizes.
TEST(DecodeBlock, BlockSizes) {
    EXPECT_EQ(block_bytes(BlockCodec::kBC1), 8u);
    EXPECT_EQ(block_bytes(BlockCodec::kBC4U), 8u);
    EXPECT_EQ(block_bytes(BlockCodec::kBC4S), 8u);
    for (auto c : {BlockCodec::kBC2, BlockCodec::kBC3, BlockCodec::kBC5U, BlockCodec::kBC5S,
                   BlockCodec::kBC7})
        EXPECT_EQ(block_bytes(c), 16u);
}

}  // namespace
}  // namespace texmint::engine::bc
