// BC1 encoding: transparency, opacity, single colours and quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "test_images.h"

namespace texmint::engine::bc {
namespace {

using testing::Image;

// Sends 4x4 RGBA blocks and whole images through the BC1 encoder and judges the decoded texels,
// not the encoded bytes, so endpoints and indices may change as long as the picture holds. The
// yardsticks come from the decoder too: best_channel_error tries endpoint pairs through
// decode_block, and bounding_box_bc1 reads its palettes from it. The results therefore lean on the
// decoder being right. Block texels lie row by row, four bytes each, alpha last.
std::array<std::uint8_t, 64> solid_block(int r, int g, int b, int a = 255) {
    std::array<std::uint8_t, 64> px{};
    for (int i = 0; i < 16; ++i) {
        px[4 * i] = r, px[4 * i + 1] = g, px[4 * i + 2] = b, px[4 * i + 3] = a;
    }
    return px;
}

// Bit i of the mask stands for texel i, and the default covers all sixteen. Decoding fills the
// whole block regardless, so a caller with a partial mask must skip the texels outside it.
std::array<std::uint8_t, 64> roundtrip_bc1(const std::array<std::uint8_t, 64>& in,
                                           std::uint16_t mask = 0xFFFF) {
    std::uint8_t block[8], out[64];
    encode_bc1_block(in.data(), mask, block);
    decode_block(BlockCodec::kBC1, block, out);
    std::array<std::uint8_t, 64> result;
    std::copy(out, out + 64, result.begin());
    return result;
}

TEST(EncodeBc1, AlphaBelow128IsTransparentAnd128IsOpaque) {
    auto px = testing::random_block(3);
    // Alpha repeats 127, 128, 0, so texels 1, 4, 7, 10 and 13 are opaque and both sides of the
    // threshold share one block.
    for (int i = 0; i < 16; ++i) px[4 * i + 3] = (i % 3 == 0) ? 127 : (i % 3 == 1 ? 128 : 0);
    const auto out = roundtrip_bc1(px);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[4 * i + 3], i % 3 == 1 ? 255 : 0) << i;
}

TEST(EncodeBc1, FullyTransparentBlockDecodesTransparent) {
    const auto out = roundtrip_bc1(solid_block(200, 10, 30, 0));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[4 * i + 3], 0);
}

TEST(EncodeBc1, OpaqueImagesNeverDecodeTransparent) {
    struct Case {
        int lo, hi;
        std::uint32_t seed;
    };
    // Full-range noise, and dark noise where a transparent black entry would be closest.
    for (const Case c : {Case{0, 255, 1}, Case{0, 40, 2}, Case{0, 8, 3}, Case{0, 1, 4}}) {
        const Image img = testing::random_image(64, 64, c.seed, c.lo, c.hi);
        const auto blocks = encode_level(img, 64, 64, BlockFormat::kBC1, 1);
        const Image out = testing::decode_level(blocks, 64, 64, BlockCodec::kBC1);
        for (std::size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 255) << c.hi << " @" << i;
    }
}

// The smallest error one channel can reach in an opaque block of either mode, found by decoding
// every pair of endpoints in that channel alone (the other channels held at zero, so the pair's
// order sets the mode). Equal endpoints count for both modes.
struct ChannelBest {
    std::array<int, 256> four, three;
};

ChannelBest best_channel_error(int channel) {
    const int levels = channel == 1 ? 64 : 32;
    const int shift = channel == 0 ? 11 : channel == 1 ? 5 : 0;
    ChannelBest best;
    best.four.fill(INT_MAX);
    best.three.fill(INT_MAX);
    for (int e0 = 0; e0 < levels; ++e0) {
        for (int e1 = 0; e1 < levels; ++e1) {
            const std::uint16_t c0 = e0 << shift, c1 = e1 << shift;
            // Texels 0..3 show palette entries 0..3.
            const std::uint8_t block[8] = {std::uint8_t(c0),
                                           std::uint8_t(c0 >> 8),
                                           std::uint8_t(c1),
                                           std::uint8_t(c1 >> 8),
                                           0xE4,
                                           0,
                                           0,
                                           0};
            std::uint8_t out[64];
            decode_block(BlockCodec::kBC1, block, out);
            for (int t = 0; t < 4; ++t) {
                // Entry 3 of a three-colour block decodes as transparent black, which an opaque
                // texel may not take, so it cannot count as a reachable value.
                if (out[4 * t + 3] != 255) continue;
                const int v = out[4 * t + channel];
                for (int x = 0; x < 256; ++x) {
                    const int err = std::abs(x - v);
                    // In a real colour another channel may decide which endpoint is larger, so
                    // equal ends in this one fit either mode.
                    if (e0 >= e1) best.four[x] = std::min(best.four[x], err);
                    if (e0 <= e1) best.three[x] = std::min(best.three[x], err);
                }
            }
        }
    }
    return best;
}

TEST(EncodeBc1, SolidColoursReachTheBestPossibleError) {
    const std::array<ChannelBest, 3> best = {best_channel_error(0), best_channel_error(1),
                                             best_channel_error(2)};
    for (int v = 0; v < 256; ++v) {
        // For v = 100 these are (100, 100, 100) and (100, 155, 188), since 700 & 255 is 188.
        for (const auto& c :
             {std::array<int, 3>{v, v, v}, std::array<int, 3>{v, 255 - v, (v * 7) & 255}}) {
            // The mode belongs to the whole block, so errors are summed over the channels per mode
            // before the smaller total is taken. Choosing per channel could mix modes and set a
            // bound no block reaches.
            int four = 0, three = 0;
            for (int ch = 0; ch < 3; ++ch) {
                four += best[ch].four[c[ch]] * best[ch].four[c[ch]];
                three += best[ch].three[c[ch]] * best[ch].three[c[ch]];
            }
            const auto out = roundtrip_bc1(solid_block(c[0], c[1], c[2]));
            for (int i = 0; i < 16; ++i) {
                int err = 0;
                for (int ch = 0; ch < 3; ++ch)
                    err += (out[4 * i + ch] - c[ch]) * (out[4 * i + ch] - c[ch]);
                // Equality is asked for on purpose: a larger error means the encoder missed a
                // block, a smaller one that the tables did.
                ASSERT_EQ(err, std::min(four, three)) << c[0] << "," << c[1] << "," << c[2];
                ASSERT_EQ(out[4 * i + 3], 255);
            }
        }
    }
}

// Both colours survive 5:6:5 storage: 0x84 is 132, 132 >> 3 is 16, and 16 expands to 128 + 4 =
// 132. The masked texels can therefore be compared exactly.
TEST(EncodeBc1, TexelsOutsideTheMaskDoNotShiftTheFit) {
    // Two 5:6:5-exact colours in the left two columns; noise elsewhere would pull the endpoints.
    const std::array<int, 3> a{0x84, 0x82, 0x84}, b{0x42, 0x41, 0x42};
    // Two low bits in each group of four select texels 0, 1, 4, 5, 8, 9, 12 and 13.
    const std::uint16_t mask = 0x3333;
    auto px = testing::random_block(7);
    for (int i = 0; i < 16; ++i) {
        if (!((mask >> i) & 1)) continue;
        const auto& c = (i / 4) % 2 ? a : b;
        for (int ch = 0; ch < 3; ++ch) px[4 * i + ch] = c[ch];
    }
    const auto out = roundtrip_bc1(px, mask);
    for (int i = 0; i < 16; ++i) {
        if (!((mask >> i) & 1)) continue;
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(out[4 * i + ch], px[4 * i + ch]) << i;
    }
}

// A plain reference: endpoints at the corners of the bounding box, nearest palette entries.
std::vector<std::uint8_t> bounding_box_bc1(const Image& img, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t by = 0; by < h / 4; ++by) {
        for (std::uint32_t bx = 0; bx < w / 4; ++bx) {
            int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            for (int t = 0; t < 16; ++t)
                for (int c = 0; c < 3; ++c) {
                    // Row, then column, then four bytes per texel: with w = 8, by = 0, bx = 1, t =
                    // 5 the texel is row 1, column 5, at byte 52.
                    const int v = img[((by * 4 + t / 4) * w + bx * 4 + t % 4) * 4 + c];
                    lo[c] = std::min(lo[c], v), hi[c] = std::max(hi[c], v);
                }
            std::uint16_t c0 = ((hi[0] >> 3) << 11) | ((hi[1] >> 2) << 5) | (hi[2] >> 3);
            std::uint16_t c1 = ((lo[0] >> 3) << 11) | ((lo[1] >> 2) << 5) | (lo[2] >> 3);
            if (c0 < c1) std::swap(c0, c1);
            std::uint8_t block[8] = {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1),
                                     std::uint8_t(c1 >> 8)};
            block[4] = 0xE4;  // texels 0..3 show palette entries 0..3
            std::uint8_t pal[64];
            // This decode only reads the palette back: pal[4 * k] starts entry k for the search
            // below.
            decode_block(BlockCodec::kBC1, block, pal);
            std::uint32_t bits = 0;
            // Each step shifts earlier choices up by two bits, so counting down leaves texel 0 in
            // the lowest bits, where the format wants it.
            for (int t = 15; t >= 0; --t) {
                int best = INT_MAX, best_k = 0;
                for (int k = 0; k < 4; ++k) {
                    int d = 0;
                    for (int c = 0; c < 3; ++c) {
                        const int e =
                            img[((by * 4 + t / 4) * w + bx * 4 + t % 4) * 4 + c] - pal[4 * k + c];
                        d += e * e;
                    }
                    // If both corners round to the same endpoint, the block is in three-colour
                    // mode and entry 3 is transparent; the alpha test keeps it out. On a tie the
                    // lower index stays.
                    if (pal[4 * k + 3] == 255 && d < best) best = d, best_k = k;
                }
                bits = (bits << 2) | best_k;
            }
            for (int i = 0; i < 4; ++i) block[4 + i] = (bits >> (8 * i)) & 255;
            out.insert(out.end(), block, block + 8);
        }
    }
    return out;
}

TEST(EncodeBc1, SmoothImageBeatsBoundingBoxReference) {
    const Image img = testing::smooth_image(128, 128);
    const Image ours = testing::decode_level(encode_level(img, 128, 128, BlockFormat::kBC1), 128,
                                             128, BlockCodec::kBC1);
    const Image ref =
        testing::decode_level(bounding_box_bc1(img, 128, 128), 128, 128, BlockCodec::kBC1);
    const double ours_db = testing::psnr(img, ours, 0, 2), ref_db = testing::psnr(img, ref, 0, 2);
    EXPECT_GT(ours_db, 39.0);
    // One decibel more means a mean squared error about 21% lower than the reference's, so a mere
    // tie with the plain fit fails.
    EXPECT_GT(ours_db, ref_db + 1.0) << "reference " << ref_db;
}

}  // namespace
}  // namespace texmint::engine::bc
