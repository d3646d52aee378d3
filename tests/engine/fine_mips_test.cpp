// Mipmaps made at full precision: colour in linear light, normal vectors renormalised, alpha
// scaled to keep the top level's coverage; the plain chain untouched without them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "coverage.h"
#include "fine_mips.h"
#include "mip_settings.h"
#include "mipmap.h"
#include "normal_vectors.h"
#include "support.h"

namespace texmint::engine {
namespace {

const std::uint8_t* at(const Image& image, std::uint32_t x, std::uint32_t y) {
    return image.rgba.data() + (std::size_t{y} * image.width + x) * 4;
}

// Every level of the chain below `top`, top first.
std::vector<Image> chain(const Image& top, const MipSettings& settings,
                         Filter filter = Filter::kFant) {
    FineMips fine(settings, filter, nullptr, top);
    std::vector<Image> levels{top};
    while (levels.back().width > 1 || levels.back().height > 1) {
        Image next;
        fine.next_level(levels.back(), next);
        levels.push_back(std::move(next));
    }
    return levels;
}

std::uint8_t srgb_byte(double linear) {
    const double encoded =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(encoded * 255.0));
}

TEST(FineMips, BlackAndWhiteAverageInLinearLight) {
    // A 2x2 checker of black and white: linear light averages to half the light, which sRGB
    // stores near 188, where averaging the stored values gives 128. With white partly covered,
    // its light counts by its alpha.
    struct Case {
        const char* name;
        bool linear;
        std::uint8_t white_alpha;
        std::uint8_t colour, alpha;
    };
    for (const Case c : {Case{"linear", true, 255, srgb_byte(0.5), 255},
                         Case{"stored values", false, 255, 128, 255},
                         Case{"linear, white partly covered", true, 101,
                              srgb_byte(101.0 / (101.0 + 255.0)), 178}}) {
        Image top = make_image(2, 2);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const bool white = (i % 3) == 0;  // texels 0 and 3
            std::fill_n(&top.rgba[4 * i], 3, white ? 255 : 0);
            top.rgba[4 * i + 3] = white ? c.white_alpha : 255;
        }
        MipSettings settings;
        settings.linear_light = c.linear;
        if (!c.linear) settings.coverage_reference = 0.0f;  // full precision, stored values
        const auto levels = chain(top, settings);
        ASSERT_EQ(levels.size(), 2u);
        const std::uint8_t* texel = at(levels[1], 0, 0);
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(texel[ch], c.colour) << c.name;
        EXPECT_EQ(texel[3], c.alpha) << c.name;
    }
}

// A wire fence: thin diagonal wires both ways with soft edges, the rest clear; and a leaf: a disc
// with a soft rim.
Image fence(std::uint32_t side) {
    Image image = make_image(side, side);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            std::uint8_t* p = &image.rgba[(y * side + x) * 4];
            constexpr double kTurn = 6.283185307179586;
            const double wire = std::max(std::cos(kTurn * (x + 0.43 * y) / 9.3),
                                         std::cos(kTurn * (0.61 * x - y) / 12.7));
            p[0] = 90, p[1] = 140, p[2] = 40;
            p[3] = static_cast<std::uint8_t>(std::clamp((wire - 0.8) * 6.0, 0.0, 1.0) * 255.0);
        }
    return image;
}

Image leaf(std::uint32_t side) {
    Image image = make_image(side, side);
    const double centre = side / 2.0, radius = side / 3.0;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            std::uint8_t* p = &image.rgba[(y * side + x) * 4];
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            p[1] = 200, p[3] = static_cast<std::uint8_t>(
                            std::clamp((radius - d) / 3.0 + 0.5, 0.0, 1.0) * 255.0 + 0.5);
        }
    return image;
}

TEST(FineMips, KeptCoverageHoldsAtEveryLevel) {
    struct Case {
        const char* name;
        Image top;
        float reference;
    };
    for (const Case& c : {Case{"fence", fence(128), 0.5f}, Case{"leaf", leaf(128), 0.5f},
                          Case{"leaf, high reference", leaf(128), 0.9f}}) {
        MipSettings settings;
        settings.coverage_reference = c.reference;
        const std::uint8_t threshold = coverage_threshold(c.reference);
        const double top = coverage_of(c.top, threshold);
        ASSERT_GT(top, 0.0) << c.name;
        const auto levels = chain(c.top, settings);
        for (std::size_t i = 1; i < levels.size(); ++i) {
            const double texels = double(levels[i].texel_count());
            const double coverage = coverage_of(levels[i], threshold);
            // Within 2% where a level has texels enough to tell, and never none.
            if (texels * top >= 50) {
                EXPECT_LE(std::fabs(coverage - top), 0.02) << c.name << " level " << i;
            }
            EXPECT_GT(coverage, 0.0) << c.name << " level " << i;
        }
    }
    // The plain chain has lost half the fence by 32x32: what the option is for.
    Image level = fence(128), next;
    for (int i = 0; i < 2; ++i, std::swap(level, next)) next_mip_level(level, Filter::kFant, next);
    EXPECT_LT(coverage_of(level, 128), coverage_of(fence(128), 128) / 2);
}

// Unit vectors that tilt quickly from texel to texel: averaging shortens them.
Image bumps(std::uint32_t side, bool blue_holds_z) {
    Image image = make_image(side, side);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const double nx = 0.6 * std::sin(x * 1.3 + y * 0.4), ny = 0.6 * std::cos(y * 1.7);
            const double nz = std::sqrt(1.0 - nx * nx - ny * ny);
            std::uint8_t* p = &image.rgba[(y * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround((nx + 1) * 127.5));
            p[1] = static_cast<std::uint8_t>(std::lround((ny + 1) * 127.5));
            p[2] = blue_holds_z ? static_cast<std::uint8_t>(std::lround((nz + 1) * 127.5)) : 17;
            p[3] = 255;
        }
    return image;
}

double component(std::uint8_t stored) {
    return stored / 127.5 - 1.0;
}

TEST(FineMips, NormalVectorsKeepUnitLength) {
    for (const bool full : {true, false}) {
        const Image top = bumps(64, full);
        ASSERT_EQ(blue_holds_z(top), full);
        MipSettings settings;
        settings.normal_map = true;
        const auto levels = chain(top, settings);
        Image plain_level = top, plain_next;
        for (std::size_t i = 1; i < levels.size(); ++i) {
            next_mip_level(plain_level, Filter::kFant, plain_next);
            std::swap(plain_level, plain_next);
            double length = 0, plain_length = 0;
            for (std::size_t t = 0; t < levels[i].texel_count(); ++t) {
                const std::uint8_t* p = &levels[i].rgba[4 * t];
                const std::uint8_t* q = &plain_level.rgba[4 * t];
                const double x = component(p[0]), y = component(p[1]);
                const double z =
                    full ? component(p[2]) : std::sqrt(std::max(0.0, 1 - x * x - y * y));
                length += std::sqrt(x * x + y * y + z * z);
                if (!full) {
                    EXPECT_EQ(p[2], 17) << "blue holds something else: it is averaged alone";
                } else {
                    plain_length += std::sqrt(component(q[0]) * component(q[0]) +
                                              component(q[1]) * component(q[1]) +
                                              component(q[2]) * component(q[2]));
                }
            }
            const double n = double(levels[i].texel_count());
            EXPECT_NEAR(length / n, 1.0, 0.01) << (full ? "xyz" : "xy") << " level " << i;
            if (full && i == 1) {
                EXPECT_LT(plain_length / n, 0.95) << "the bumps do shorten";
            }
        }
    }
}

TEST(FineMips, LevelsBelowTheTopAreRefinedForWhatTheyHold) {
    // Colour in linear light keeps each block's light; vectors with blue as their third
    // component keep their length; vectors whose blue is something else, and colour filtered as
    // stored, are encoded as fitted.
    struct Case {
        const char* name;
        Image top;
        bool linear, normal;
        std::optional<float> coverage;
        bc::Refinement refinement;
    };
    for (const Case& c :
         {Case{"linear light", leaf(16), true, false, std::nullopt, bc::Refinement::kMeanLight},
          Case{"linear light, kept coverage", leaf(16), true, false, 0.5f,
               bc::Refinement::kMeanLight},
          Case{"kept coverage alone", leaf(16), false, false, 0.5f, bc::Refinement::kNone},
          Case{"vectors with blue", bumps(16, true), false, true, std::nullopt,
               bc::Refinement::kUnitLength},
          Case{"vectors, blue apart", bumps(16, false), false, true, std::nullopt,
               bc::Refinement::kNone}}) {
        MipSettings settings;
        settings.linear_light = c.linear;
        settings.normal_map = c.normal;
        settings.coverage_reference = c.coverage;
        EXPECT_EQ(FineMips(settings, Filter::kFant, nullptr, c.top).refinement(), c.refinement)
            << c.name;
    }
}

TEST(FineMips, ResizedTopIsMadeLikeTheLevels) {
    // Resizing with -srgb goes through linear light too, and the next level comes from the
    // resized level kept at full precision: a 4x4 checker halved twice is one mid-grey texel.
    Image top = make_image(4, 4);
    for (std::uint32_t i = 0; i < 16; ++i) {
        std::fill_n(&top.rgba[4 * i], 3, ((i % 4) + (i / 4)) % 2 ? 255 : 0);
        top.rgba[4 * i + 3] = 255;
    }
    MipSettings settings;
    settings.linear_light = true;
    FineMips fine(settings, Filter::kBox, nullptr, top);
    const Image resized = fine.resized_top(top, {2, 2});
    Image next;
    fine.next_level(resized, next);
    EXPECT_EQ(at(resized, 1, 1)[0], srgb_byte(0.5));
    EXPECT_EQ(at(next, 0, 0)[0], srgb_byte(0.5));
}

TEST(CoverageTable, CutsBetweenValuesAndNeverCoversClearTexels) {
    // Alpha 0.1 on a quarter of the texels, 0 elsewhere: asked for a quarter, those are covered;
    // asked for all, only those can be.
    WideImage level{4, 4, 4, std::vector<std::uint16_t>(64, 0)};
    for (int t = 0; t < 4; ++t) level.values[t * 4 * 4 + 3] = 6554;
    for (const double share : {0.25, 1.0}) {
        const auto table = coverage_alpha_table(level, 3, share, 128);
        EXPECT_GE(table[6554], 128) << share;
        EXPECT_EQ(table[0], 0) << share;
    }
    const auto none = coverage_alpha_table(level, 3, 0.0, 128);
    EXPECT_LT(none[65535], 128);
}

TEST(CoverageTable, LeavesAlphaAloneWhereTheCoverageHolds) {
    // An opaque level, and one whose coverage is already the top's: alpha is written as it is.
    struct Case {
        std::uint16_t low, high;
        double share;
    };
    for (const Case c : {Case{65535, 65535, 1.0}, Case{13107, 52428, 0.5}}) {
        WideImage level{2, 2, 4, std::vector<std::uint16_t>(16, 0)};
        for (int t = 0; t < 4; ++t) level.values[4 * t + 3] = t < 2 ? c.low : c.high;
        const auto table = coverage_alpha_table(level, 3, c.share, 128);
        EXPECT_EQ(table[c.low], (c.low * 255 + 32767) / 65535) << c.low;
        EXPECT_EQ(table[c.high], (c.high * 255 + 32767) / 65535) << c.high;
    }
}

}  // namespace
}  // namespace texmint::engine
