// The AVX2 and plain builds of the encoder's kernels agree exactly, so the encoded files do
// not depend on the CPU that wrote them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "bc/kernels.h"

namespace texmint::engine::bc {
namespace {

class KernelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!avx2_available()) GTEST_SKIP() << "this CPU runs the plain kernels only";
    }
    std::mt19937 rng{42};
    float byte() { return float(std::uniform_int_distribution<int>(0, 255)(rng)); }
    float mask() { return float(std::uniform_int_distribution<int>(0, 3)(rng) != 0); }
    // Random texels, about a quarter of them not fitted.
    TexelsSoA texels() {
        TexelsSoA px;
        for (int t = 0; t < 16; ++t)
            px.r[t] = byte(), px.g[t] = byte(), px.b[t] = byte(), px.weight[t] = mask();
        return px;
    }
    PaletteF palette(int entries) {
        PaletteF pal{};
        pal.entries = entries;
        for (int k = 0; k < 4; ++k) pal.r[k] = byte(), pal.g[k] = byte(), pal.b[k] = byte();
        return pal;
    }
};

TEST_F(KernelsTest, PaletteMatchingAgrees) {
    for (int round = 0; round < 500; ++round) {
        const TexelsSoA px = texels();
        const PaletteF pal = palette(round % 2 ? 4 : 3);
        std::uint8_t a[16], b[16];
        EXPECT_EQ(match_palette(px, pal, a), plain::match_palette(px, pal, b));
        EXPECT_EQ(std::memcmp(a, b, 16), 0);
        EXPECT_EQ(palette_error(px, pal), plain::palette_error(px, pal));
    }
}

// Scoring a palette one changed channel at a time gives the whole palette's error, in both builds.
TEST_F(KernelsTest, ChannelMovesScoreAsWholePalettes) {
    for (int round = 0; round < 500; ++round) {
        const TexelsSoA px = texels();
        const PaletteF pal = palette(round % 2 ? 4 : 3);
        ChannelDistances dist, plain_dist;
        const float* channels[3] = {pal.r, pal.g, pal.b};
        for (int ch = 0; ch < 3; ++ch) {
            channel_distances(px, ch, channels[ch], dist);
            plain::channel_distances(px, ch, channels[ch], plain_dist);
        }
        ASSERT_EQ(std::memcmp(&dist, &plain_dist, sizeof dist), 0);
        const int ch = round % 3;
        float entry[2][4];
        for (auto& e : entry)
            for (float& v : e) v = byte();
        float errors[2], plain_errors[2];
        errors_with_channel(px, dist, ch, entry, pal.entries, errors);
        plain::errors_with_channel(px, dist, ch, entry, pal.entries, plain_errors);
        for (int c = 0; c < 2; ++c) {
            PaletteF moved = pal;
            float* target = ch == 0 ? moved.r : ch == 1 ? moved.g : moved.b;
            std::copy(entry[c], entry[c] + 4, target);
            EXPECT_EQ(errors[c], palette_error(px, moved));
            EXPECT_EQ(errors[c], plain_errors[c]);
        }
    }
}

TEST_F(KernelsTest, EndpointSolvesAgree) {
    for (int round = 0; round < 200; ++round) {
        MomentBatch in;
        in.count = 1 + round % 16;
        for (int c = 0; c < in.count; ++c) {
            const float w = 1.0f + byte() / 16.0f;
            in.aa[c] = w * byte() / 255.0f, in.bb[c] = w * byte() / 255.0f;
            in.ab[c] = (round % 5 == 0) ? std::sqrt(in.aa[c] * in.bb[c])
                                        : 0.3f * std::min(in.aa[c], in.bb[c]);
            for (int ch = 0; ch < 3; ++ch) in.ax[ch][c] = w * byte(), in.bx[ch][c] = w * byte();
        }
        SolvedBatch a, b;
        solve_batch(in, a);
        plain::solve_batch(in, b);
        for (int c = 0; c < in.count; ++c) {
            EXPECT_EQ(a.error[c], b.error[c]);
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_EQ(a.qa[ch][c], b.qa[ch][c]);
                EXPECT_EQ(a.qb[ch][c], b.qb[ch][c]);
            }
        }
    }
}

}  // namespace
}  // namespace texmint::engine::bc
