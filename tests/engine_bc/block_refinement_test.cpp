// The refinements after the fit: blocks of sRGB colour keep their light, blocks of unit vectors
// their length; blocks that need neither are left as the fit made them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "test_images.h"

namespace texmint::engine::bc {
namespace {

using testing::Image;

// One block of a flame texture four levels down: white, orange and dark red around a corner of
// the colour cube, which the palette's line cuts through darker browns.
const std::array<std::array<std::uint8_t, 3>, 16> kFlame = {{{255, 255, 250},
                                                             {251, 177, 119},
                                                             {242, 101, 0},
                                                             {124, 40, 0},
                                                             {246, 244, 255},
                                                             {230, 169, 151},
                                                             {250, 115, 0},
                                                             {87, 27, 0},
                                                             {89, 90, 131},
                                                             {187, 84, 48},
                                                             {255, 137, 0},
                                                             {177, 68, 0},
                                                             {0, 0, 0},
                                                             {50, 13, 0},
                                                             {151, 53, 0},
                                                             {76, 22, 0}}};

// One block of a normal map six levels down (its 4x4 level): unit vectors spread over a cone
// about 30 degrees wide, whose least-squares chord lies well inside the unit sphere.
const std::array<std::array<std::uint8_t, 3>, 16> kCone = {{{104, 101, 250},
                                                            {127, 83, 247},
                                                            {128, 82, 247},
                                                            {151, 109, 252},
                                                            {83, 128, 247},
                                                            {71, 66, 224},
                                                            {167, 71, 235},
                                                            {193, 124, 237},
                                                            {79, 127, 245},
                                                            {72, 168, 235},
                                                            {167, 162, 244},
                                                            {193, 127, 237},
                                                            {107, 154, 250},
                                                            {123, 194, 236},
                                                            {131, 195, 236},
                                                            {145, 146, 252}}};

Image block_of(const std::array<std::array<std::uint8_t, 3>, 16>& texels) {
    Image img(64);
    for (int t = 0; t < 16; ++t) {
        for (int c = 0; c < 3; ++c) img[4 * t + c] = texels[t][c];
        img[4 * t + 3] = 255;
    }
    return img;
}

double linear(std::uint8_t stored) {
    const double s = stored / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// Mean linear luminance of the texels with alpha at least `from`.
double light(const Image& img, int from = 0) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < img.size(); i += 4) {
        if (img[i + 3] < from) continue;
        sum += 0.2126 * linear(img[i]) + 0.7152 * linear(img[i + 1]) + 0.0722 * linear(img[i + 2]);
        ++n;
    }
    return sum / n;
}

struct Vectors {
    double mean_length = 0, mean_angle = 0;  // degrees
};

// The decoded vectors against the source's.
Vectors vectors(const Image& decoded, const Image& source) {
    Vectors v;
    const std::size_t n = source.size() / 4;
    for (std::size_t i = 0; i < source.size(); i += 4) {
        double d[3], s[3], dd = 0, ss = 0, ds = 0;
        for (int c = 0; c < 3; ++c) {
            d[c] = decoded[i + c] / 127.5 - 1, s[c] = source[i + c] / 127.5 - 1;
            dd += d[c] * d[c], ss += s[c] * s[c], ds += d[c] * s[c];
        }
        v.mean_length += std::sqrt(dd) / n;
        v.mean_angle +=
            std::acos(std::clamp(ds / std::sqrt(dd * ss), -1.0, 1.0)) * 180 / std::numbers::pi / n;
    }
    return v;
}

Image encoded(const Image& img, std::uint32_t w, std::uint32_t h, BlockFormat format,
              Refinement refinement) {
    EncodeSettings settings;
    settings.refinement = refinement;
    return testing::decode_level(encode_level(img, w, h, format, 1, settings), w, h,
                                 format == BlockFormat::kBC1 ? BlockCodec::kBC1 : BlockCodec::kBC3);
}

struct LightCase {
    std::string name;
    BlockFormat format;
    int clear_texels;  // the first this many texels made transparent (BC1: three colours)
};

TEST(MeanLight, AFlameBlockKeepsItsLight) {
    for (const LightCase& c : {LightCase{"BC1", BlockFormat::kBC1, 0},
                               LightCase{"BC3's colour half", BlockFormat::kBC3, 0},
                               LightCase{"BC1 with clear texels", BlockFormat::kBC1, 2}}) {
        Image img = block_of(kFlame);
        for (int t = 0; t < c.clear_texels; ++t) img[4 * t + 3] = 0;
        const double target = light(img, 128);
        const Image fitted = encoded(img, 4, 4, c.format, Refinement::kNone);
        const Image kept = encoded(img, 4, 4, c.format, Refinement::kMeanLight);
        EXPECT_LT(light(fitted, 128), 0.9 * target) << c.name << ": the fit alone darkens";
        EXPECT_NEAR(light(kept, 128), target, 0.01 * target) << c.name;
        // The light is bought with a little accuracy, not much.
        EXPECT_GT(testing::psnr(kept, img, 0, 2), testing::psnr(fitted, img, 0, 2) - 1.0) << c.name;
        for (int t = 0; t < 16; ++t) {
            if (c.format == BlockFormat::kBC1) {
                EXPECT_EQ(kept[4 * t + 3], t < c.clear_texels ? 0 : 255) << c.name << " " << t;
            }
        }
    }
}

TEST(MeanLight, BlocksThatKeepTheirLightStayAsFitted) {
    // A ramp (every block's colours on a line, which the palette follows), dark noise (its
    // light off by less than a stored step of every texel: noise, not a darker block) and one
    // exact colour.
    struct Case {
        std::string name;
        Image image;
        std::uint32_t w, h;
    };
    Image ramp(64 * 16 * 4), single(64);
    for (std::size_t i = 0; i < ramp.size(); i += 4) {
        const int x = static_cast<int>(i / 4 % 64);
        ramp[i] = static_cast<std::uint8_t>(20 + 3 * x),
        ramp[i + 1] = static_cast<std::uint8_t>(40 + 2 * x);
        ramp[i + 2] = static_cast<std::uint8_t>(200 - 3 * x), ramp[i + 3] = 255;
    }
    for (std::size_t i = 0; i < single.size(); i += 4) {
        single[i] = 250, single[i + 1] = 120, single[i + 2] = 3, single[i + 3] = 255;
    }
    for (const Case& c : {Case{"ramp", ramp, 64, 16},
                          Case{"dark noise", testing::random_image(64, 64, 3, 20, 40), 64, 64},
                          Case{"one colour", single, 4, 4}}) {
        for (const BlockFormat format : {BlockFormat::kBC1, BlockFormat::kBC3}) {
            EncodeSettings refined;
            refined.refinement = Refinement::kMeanLight;
            EXPECT_EQ(encode_level(c.image, c.w, c.h, format, 1, refined),
                      encode_level(c.image, c.w, c.h, format, 1))
                << c.name;
        }
    }
}

TEST(UnitLength, ABlockOfSpreadVectorsKeepsItsLength) {
    const Image img = block_of(kCone);
    for (const BlockFormat format : {BlockFormat::kBC1, BlockFormat::kBC3}) {
        const Vectors fitted = vectors(encoded(img, 4, 4, format, Refinement::kNone), img);
        const Vectors kept = vectors(encoded(img, 4, 4, format, Refinement::kUnitLength), img);
        EXPECT_LT(fitted.mean_length, 0.96) << "the fit alone shortens";
        EXPECT_NEAR(kept.mean_length, 1.0, 0.01);
        // Scaled out from the origin, the vectors keep their directions.
        EXPECT_LT(kept.mean_angle, fitted.mean_angle + 0.5);
    }
}

TEST(UnitLength, BlocksOfUnitVectorsNearTogetherStayAsFitted) {
    // A gentle slope of unit vectors, and vectors near the surface normal: the fit's chord is
    // short enough already.
    Image img(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double nx = 0.3 * std::sin(x * 0.2), ny = 0.2 * std::cos(y * 0.3);
            const double nz = std::sqrt(1 - nx * nx - ny * ny);
            std::uint8_t* p = &img[(y * 16 + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround((nx + 1) * 127.5));
            p[1] = static_cast<std::uint8_t>(std::lround((ny + 1) * 127.5));
            p[2] = static_cast<std::uint8_t>(std::lround((nz + 1) * 127.5));
            p[3] = 255;
        }
    EncodeSettings refined;
    refined.refinement = Refinement::kUnitLength;
    for (const BlockFormat format : {BlockFormat::kBC1, BlockFormat::kBC3}) {
        EXPECT_EQ(encode_level(img, 16, 16, format, 1, refined),
                  encode_level(img, 16, 16, format, 1));
    }
}

TEST(Refinements, ThreadCountDoesNotChangeTheOutput) {
    // Noise, where both refinements find blocks to change, in edge blocks too (37 x 61).
    Image img = testing::random_image(37, 61, 9);
    for (std::size_t i = 3; i < img.size(); i += 16) img[i] = static_cast<std::uint8_t>(i % 256);
    for (const Refinement refinement : {Refinement::kMeanLight, Refinement::kUnitLength}) {
        EncodeSettings settings;
        settings.refinement = refinement;
        for (auto format : {BlockFormat::kBC1, BlockFormat::kBC3}) {
            const auto one = encode_level(img, 37, 61, format, 1, settings);
            EXPECT_NE(one, encode_level(img, 37, 61, format, 1)) << "blocks were refined";
            EXPECT_EQ(encode_level(img, 37, 61, format, 3, settings), one);
            EXPECT_EQ(encode_level(img, 37, 61, format, 0, settings), one);
        }
    }
}

}  // namespace
}  // namespace texmint::engine::bc
