// Resizing and mipmap reduction: sizes, flat areas, alpha-weighted colour, the filters' shapes.
#include <gtest/gtest.h>

#include <algorithm>

#include "mipmap.h"
#include "resample.h"
#include "support.h"

namespace texmint::engine {
namespace {

using testing::pattern;

constexpr Filter kAllFilters[] = {Filter::kPoint, Filter::kLinear, Filter::kCubic,
                                  Filter::kFant,  Filter::kBox,    Filter::kTriangle};

Image flat(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> texel) {
    Image image = make_image(w, h);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        std::copy(texel.begin(), texel.end(), &image.rgba[i]);
    return image;
}

Image next_mip_level(const Image& level, Filter filter, ThreadPool* pool = nullptr) {
    Image next;
    texmint::engine::next_mip_level(level, filter, next, pool);
    return next;
}

const std::uint8_t* at(const Image& image, std::uint32_t x, std::uint32_t y) {
    return image.rgba.data() + (std::size_t{y} * image.width + x) * 4;
}

TEST(Resize, FlatImagesStayFlatUnderEveryFilterAndSize) {
    const Image source = flat(37, 19, {200, 100, 50, 180});
    for (Filter f : kAllFilters) {
        for (auto [w, h] : {std::pair{16u, 8u}, std::pair{100u, 3u}, std::pair{1u, 1u}}) {
            const Image out = resize(source, w, h, f);
            ASSERT_EQ(out.width, w);
            ASSERT_EQ(out.height, h);
            EXPECT_EQ(testing::max_difference(out, flat(w, h, {200, 100, 50, 180})), 0);
        }
    }
}

TEST(Resize, SameSizeIsIdentityForInterpolatingFilters) {
    const Image source = pattern(23, 17, false);
    for (Filter f : {Filter::kPoint, Filter::kCubic, Filter::kBox, Filter::kLinear}) {
        EXPECT_LE(testing::max_difference(resize(source, 23, 17, f), source), 0);
    }
}

TEST(Resize, TransparentTexelsGiveNoColourToVisibleOnes) {
    // Left half opaque white, right half transparent black: no grey may appear at the seam.
    Image source = flat(64, 64, {255, 255, 255, 255});
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 32; x < 64; ++x) std::fill_n(&source.rgba[(y * 64 + x) * 4], 4, 0);
    }
    for (Filter f : kAllFilters) {
        Image level = source;
        while (level.width > 1) {
            level = next_mip_level(level, f);
            for (std::uint32_t y = 0; y < level.height; ++y) {
                for (std::uint32_t x = 0; x < level.width; ++x) {
                    const std::uint8_t* p = at(level, x, y);
                    if (p[3] == 0) continue;
                    ASSERT_GE(p[0], 250) << "filter " << int(f) << " level " << level.width;
                }
            }
        }
        if (f != Filter::kPoint) {
            EXPECT_NEAR(at(level, 0, 0)[3], 128, 2);  // half covered
        }
    }
}

TEST(Resize, FullyTransparentAreasKeepTheirColour) {
    const Image source = flat(8, 8, {10, 200, 30, 0});
    const Image out = next_mip_level(source, Filter::kCubic);
    EXPECT_EQ(testing::max_difference(out, flat(4, 4, {10, 200, 30, 0})), 0);
}

TEST(NextMipLevel, BoxIsTheTwoByTwoAverage) {
    const Image source = pattern(16, 8, true);
    const Image level = next_mip_level(source, Filter::kBox);
    ASSERT_EQ(level.width, 8u);
    ASSERT_EQ(level.height, 4u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int sum = at(source, 2 * x, 2 * y)[c] + at(source, 2 * x + 1, 2 * y)[c] +
                                at(source, 2 * x, 2 * y + 1)[c] +
                                at(source, 2 * x + 1, 2 * y + 1)[c];
                EXPECT_NEAR(at(level, x, y)[c], sum / 4.0, 0.51);
            }
        }
    }
}

TEST(NextMipLevel, HalvesWithRoundingDownAndNeverBelowOne) {
    const Image source = pattern(13, 1, true);
    const Image level = next_mip_level(source, Filter::kCubic);
    EXPECT_EQ(level.width, 6u);
    EXPECT_EQ(level.height, 1u);
}

TEST(Resize, CubicSharpensWhereBoxBlurs) {
    // A step edge enlarged 4x: Catmull-Rom overshoots slightly, the box keeps the two values.
    Image source = flat(8, 1, {0, 0, 0, 255});
    for (std::uint32_t x = 4; x < 8; ++x) source.rgba[x * 4] = 200;
    const Image cubic = resize(source, 32, 1, Filter::kCubic);
    const Image box = resize(source, 32, 1, Filter::kBox);
    int cubic_max = 0;
    for (std::uint32_t x = 0; x < 32; ++x) {
        cubic_max = std::max<int>(cubic_max, at(cubic, x, 0)[0]);
        EXPECT_TRUE(at(box, x, 0)[0] == 0 || at(box, x, 0)[0] == 200);
    }
    EXPECT_GT(cubic_max, 200);
}

// The 2:1 kernel of each filter gives what the general resampler gives for the same halving, on
// opaque levels and on levels with alpha (where colour is weighted by it), with any threads.
TEST(NextMipLevel, HalvingKernelAgreesWithResize) {
    ThreadPool pool(3);
    for (bool opaque : {true, false}) {
        for (auto [w, h] :
             {std::pair{64u, 32u}, std::pair{2u, 16u}, std::pair{1u, 8u}, std::pair{256u, 130u}}) {
            const Image source = pattern(w, h, opaque);
            for (Filter f : kAllFilters) {
                const Image expected = resize(source, std::max(1u, w / 2), std::max(1u, h / 2), f);
                const Image halved = next_mip_level(source, f);
                EXPECT_LE(testing::max_difference(halved, expected), 1)
                    << int(f) << " " << w << "x" << h << " opaque " << opaque;
                EXPECT_EQ(next_mip_level(source, f, &pool).rgba, halved.rgba) << int(f);
            }
        }
    }
}

TEST(NextMipLevel, OddSidesAreResampled) {
    const Image source = pattern(13, 7, false);
    for (Filter f : kAllFilters) {
        EXPECT_EQ(next_mip_level(source, f).rgba, resize(source, 6, 3, f).rgba) << int(f);
    }
}

TEST(FilterNamed, KnowsTexconvNamesInAnyCase) {
    EXPECT_EQ(filter_named("CUBIC"), Filter::kCubic);
    EXPECT_EQ(filter_named("fant"), Filter::kFant);
    EXPECT_EQ(filter_named("Triangle"), Filter::kTriangle);
    EXPECT_FALSE(filter_named("CUBICS"));
    EXPECT_FALSE(filter_named(""));
}

}  // namespace
}  // namespace texmint::engine
