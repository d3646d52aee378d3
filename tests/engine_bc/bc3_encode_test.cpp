// BC3 encoding: the alpha block's exactness, its matching, the alpha cut, and the colour half's
// four-colour layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <random>

#include "test_images.h"

namespace texmint::engine::bc {
namespace {

// Encodes blocks with chosen alpha over fixed random colours, decodes them and compares alpha
// texel by texel; the last test compares colour instead. Some tests go through the full 16-byte
// encoder, others call the alpha encoder alone, and decoded_alpha then places its 8 bytes in front
// of a zeroed colour half. Ramps are read back through the decoder by decoded_ramp, so no test
// repeats the interpolation formula.
std::array<std::uint8_t, 64> with_alpha(const std::array<int, 16>& alpha) {
    auto px = testing::random_block(11);
    for (int i = 0; i < 16; ++i) px[4 * i + 3] = static_cast<std::uint8_t>(alpha[i]);
    return px;
}

std::array<int, 16> roundtrip_alpha(const std::array<std::uint8_t, 64>& px) {
    std::uint8_t block[16], out[64];
    encode_bc3_block(px.data(), 0xFFFF, block);
    decode_block(BlockCodec::kBC3, block, out);
    std::array<int, 16> a;
    for (int i = 0; i < 16; ++i) a[i] = out[4 * i + 3];
    return a;
}

TEST(EncodeBc3, TwoAlphaValuesAreExact) {
    const std::array<std::array<int, 2>, 7> pairs = {
        {{0, 255}, {0, 1}, {254, 255}, {17, 200}, {128, 129}, {90, 90}, {255, 255}}};
    for (const auto& p : pairs) {
        std::array<int, 16> alpha;
        // Gives 0, 1, 1, 1, 0, 0, 0, 1 and so on, runs of three instead of a plain alternation.
        for (int i = 0; i < 16; ++i) alpha[i] = p[(i * 5 / 3) % 2];
        EXPECT_EQ(roundtrip_alpha(with_alpha(alpha)), alpha) << p[0] << "," << p[1];
    }
}

// The eight values a block with endpoints a0, a1 decodes to, read back through the decoder.
std::array<int, 8> decoded_ramp(int a0, int a1) {
    // The last three bytes, read low byte first, are 0xFAC688: 3-bit indices 0 to 7 for texels 0
    // to 7. The result is in index order, not sorted: a0, a1, then the rest. With a0 <= a1,
    // entries 6 and 7 are 0 and 255.
    std::uint8_t block[16] = {std::uint8_t(a0), std::uint8_t(a1), 0x88, 0xC6, 0xFA};
    std::uint8_t out[64];
    decode_block(BlockCodec::kBC3, block, out);
    std::array<int, 8> r;
    for (int k = 0; k < 8; ++k) r[k] = out[4 * k + 3];
    return r;
}

TEST(EncodeBc3, AlphaRampsOfEitherModeAreExact) {
    // Eight-value ramps, and six-value ramps that also use the exact 0 and 255.
    for (const auto& ends :
         {std::array<int, 2>{255, 0}, {210, 14}, {100, 93}, {30, 200}, {1, 254}}) {
        const auto ramp = decoded_ramp(ends[0], ends[1]);
        std::array<int, 16> alpha;
        // 3 and 8 share no factor, so the order 0, 3, 6, 1, 4, 7, 2, 5 runs twice and each ramp
        // entry is used by two texels.
        for (int i = 0; i < 16; ++i) alpha[i] = ramp[(i * 3) % 8];
        EXPECT_EQ(roundtrip_alpha(with_alpha(alpha)), alpha) << ends[0] << "," << ends[1];
    }
}

// Squared error of the plain fit: endpoints at the extremes, each texel on its nearest value.
int extremes_fit_error(const std::array<int, 16>& alpha) {
    const auto [lo, hi] = std::minmax_element(alpha.begin(), alpha.end());
    // The larger value goes first to select the eight-value ramp. If all alphas are equal the
    // six-value ramp results, but it still holds that value, so the error is 0.
    const auto ramp = decoded_ramp(*hi, *lo);
    int sum = 0;
    for (int a : alpha) {
        int best = INT_MAX;
        for (int v : ramp) best = std::min(best, (a - v) * (a - v));
        sum += best;
    }
    return sum;
}

TEST(EncodeBc3, UnevenAlphaFitsBetterThanTheExtremes) {
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        const auto noise = testing::random_block(seed + 100);
        std::array<int, 16> alpha;
        // Stays within 40..179, clear of 0 and 255. For i = 15 and noise 100, 235 % 140 is 95,
        // giving 135.
        for (int i = 0; i < 16; ++i) alpha[i] = 40 + (i * 9 + noise[4 * i]) % 140;
        const auto out = roundtrip_alpha(with_alpha(alpha));
        int err = 0;
        for (int i = 0; i < 16; ++i) err += (out[i] - alpha[i]) * (out[i] - alpha[i]);
        EXPECT_LE(err, extremes_fit_error(alpha)) << seed;
    }
}

// Alpha blocks of the kinds textures give: noise, a gradient, a soft edge between 0 and 255, two
// values, and values bunched around `centre`.
std::array<int, 16> alpha_of_kind(std::mt19937& rng, int kind, int centre) {
    std::array<int, 16> alpha;
    const int a = static_cast<int>(rng() % 256), b = static_cast<int>(rng() % 256);
    for (int t = 0; t < 16; ++t) {
        int v = static_cast<int>(rng() % 256);
        if (kind == 1) v = a + (b - a) * t / 15;
        // Texels 5 to 10 climb 0, 51, 102, 153, 204, 255, which are just the values of a six-value
        // ramp from 0 to 255.
        if (kind == 2) v = t < 5 ? 0 : t > 10 ? 255 : (t - 5) * 51;
        if (kind == 3) v = rng() % 2 ? a : b;
        // The cast comes before the - 20 so that the offset, -20 to 20, is computed as a signed
        // number.
        if (kind == 4) v = std::clamp(centre + static_cast<int>(rng() % 41) - 20, 0, 255);
        alpha[t] = v;
    }
    return alpha;
}

std::array<int, 16> decoded_alpha(const std::uint8_t block[8]) {
    std::uint8_t full[16] = {}, out[64];
    std::copy(block, block + 8, full);
    decode_block(BlockCodec::kBC3, full, out);
    std::array<int, 16> a;
    for (int i = 0; i < 16; ++i) a[i] = out[4 * i + 3];
    return a;
}

// Checks the indices against whatever endpoints the encoder chose, read from the first two bytes;
// it says nothing about how good those endpoints are.
TEST(EncodeBc3, EveryTexelTakesItsNearestRampValue) {
    std::mt19937 rng(3);
    for (int round = 0; round < 2000; ++round) {
        const auto alpha = alpha_of_kind(rng, round % 5, static_cast<int>(rng() % 256));
        std::uint8_t block[8];
        encode_bc3_alpha_block(with_alpha(alpha).data(), 0xFFFF, block);
        const auto ramp = decoded_ramp(block[0], block[1]);
        const auto out = decoded_alpha(block);
        for (int i = 0; i < 16; ++i) {
            int nearest = 255;
            for (int v : ramp) nearest = std::min(nearest, std::abs(v - alpha[i]));
            // Distances are compared, not values, so a texel midway between two ramp entries may
            // take either.
            ASSERT_EQ(std::abs(out[i] - alpha[i]), nearest) << round << " texel " << i;
        }
    }
}

TEST(EncodeBc3, AlphaCutKeepsEveryTexelOnItsSide) {
    std::mt19937 rng(9);
    int crossed_without = 0;
    for (const int cut : {1, 60, 128, 200, 255}) {
        for (int round = 0; round < 500; ++round) {
            // Passing the cut as the centre makes every fifth round bunch its values within 20 of
            // it, where rounding to a ramp most easily changes sides.
            const auto alpha = alpha_of_kind(rng, round % 5, cut);
            const auto px = with_alpha(alpha);
            std::uint8_t kept[8], free[8];
            encode_bc3_alpha_block(px.data(), 0xFFFF, kept, static_cast<std::uint8_t>(cut));
            encode_bc3_alpha_block(px.data(), 0xFFFF, free);
            const auto out = decoded_alpha(kept), unbound = decoded_alpha(free);
            for (int i = 0; i < 16; ++i) {
                ASSERT_EQ(out[i] >= cut, alpha[i] >= cut) << "cut " << cut << " round " << round;
                // Counts texels that change sides when no cut is given. A total of zero would mean
                // the assertion above could pass without the cut doing any work.
                crossed_without += (unbound[i] >= cut) != (alpha[i] >= cut);
            }
        }
    }
    EXPECT_GT(crossed_without, 0) << "the blocks never test the cut";
}

// The two readings differ when c0 <= c1, where BC1 has a midpoint and transparent black at indices
// 2 and 3. Such a block passes only if its indices avoid the difference.
TEST(EncodeBc3, ColourHalfDecodesTheSameAsBc1) {
    // Some decoders read the colour half with BC1's rules; the encoder keeps both readings equal.
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        // Even seeds use one fixed colour block with alpha 0 throughout. Every third seed then
        // spreads texel 0's colour over the block, where equal endpoints are likely.
        auto px = seed % 2 ? testing::random_block(seed) : with_alpha({});
        if (seed % 3 == 0) {
            for (int i = 1; i < 16; ++i) std::copy(px.begin(), px.begin() + 3, px.begin() + 4 * i);
        }
        std::uint8_t block[16], as_bc3[64], as_bc1[64];
        encode_bc3_block(px.data(), 0xFFFF, block);
        decode_block(BlockCodec::kBC3, block, as_bc3);
        decode_block(BlockCodec::kBC1, block + 8, as_bc1);
        for (int i = 0; i < 16; ++i)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(as_bc3[4 * i + ch], as_bc1[4 * i + ch]) << seed;
    }
}

}  // namespace
}  // namespace texmint::engine::bc
