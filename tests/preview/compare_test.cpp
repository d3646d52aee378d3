// Comparing a DDS result with its source, level by level: the figures against the source
// averaged in linear light, what counts (alpha-weighted colour, alpha where the format has it),
// and the results that cannot be compared.
#include "preview/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "intake/pixel_stats.h"
#include "preview/dds_levels.h"
#include "support/dds_fixtures.h"
#include "support/image_files.h"
#include "support/tree.h"
#include "ytd/dds_file.h"
#include "ytd/dictionary.h"

namespace texmint::preview {
namespace {

namespace fs = std::filesystem;
using namespace testing::fixtures;
using testing::whole::Picture;
using testing::whole::Texel;

// The header as a cube map's (all six faces).
std::string cube(std::string header) {
    testing::set_le32(header, 112, 0x200 | 0xFC00);
    return header;
}

// A DDS of R8G8B8A8 levels (the DX10 header), the pictures top to bottom.
std::string rgba_chain(const std::vector<Picture>& levels) {
    std::string out = testing::whole::dds_rgba(levels.front());
    out[28] = static_cast<char>(levels.size());
    for (std::size_t i = 1; i < levels.size(); ++i) {
        for (const Texel& t : levels[i].texels)
            out.append(reinterpret_cast<const char*>(t.data()), 4);
    }
    return out;
}

class Compare : public testing::TempTreeTest {
  protected:
    std::string write(const std::string& name, const std::string& bytes) {
        return testing::write_file(root() / name, bytes).string();
    }
    std::string png(const std::string& name, const Picture& p) {
        return write(name, testing::whole::png_image(p, 6, 8));
    }
};

TEST_F(Compare, EveryLevelAgainstTheSourceAveragedDown) {
    const Texel grey{100, 100, 100, 255};
    const std::string source = png("grey.png", Picture(4, 4, grey));
    Picture top(4, 4, grey);
    top.at(1, 2)[0] = 116;  // one channel of one texel 16 off: MSE 16² / 48
    const std::string result =
        write("grey.dds", rgba_chain({top, Picture(2, 2, grey), Picture(1, 1, grey)}));
    const auto compared = compare_textures(source, result, false);
    ASSERT_TRUE(compared) << compared.error();
    EXPECT_EQ(compared->format, "RGBA");
    ASSERT_EQ(compared->levels.size(), 3u);
    EXPECT_NEAR(*compared->levels[0].colour_psnr, 10 * std::log10(255.0 * 255 * 48 / 256), 0.01);
    EXPECT_EQ(*compared->levels[1].colour_psnr, kIdenticalPsnr);
    EXPECT_EQ(*compared->levels[2].alpha_psnr, kIdenticalPsnr);
    EXPECT_EQ(compared->levels[1].width, 2u);
    EXPECT_FALSE(compared->levels[0].image);  // no renderings unless asked for
}

TEST_F(Compare, ColourIsAveragedInLinearLight) {
    Picture checker(2, 2, {0, 0, 0, 255});
    checker.at(0, 0) = checker.at(1, 1) = {255, 255, 255, 255};
    const std::string source = png("checker.png", checker);
    const auto level_one = [&](std::uint8_t stored) {
        const std::string result = write(
            "checker.dds", rgba_chain({checker, Picture(1, 1, {stored, stored, stored, 255})}));
        return *compare_textures(source, result, false)->levels[1].colour_psnr;
    };
    EXPECT_GT(level_one(188), 50.0);  // half the light of white
    EXPECT_LT(level_one(128), 20.0);  // the average of the stored values is much too dark
}

TEST_F(Compare, ClearTexelsGiveNoColourAndDxt1NoAlpha) {
    Picture clear(4, 4, {255, 0, 0, 0});
    const std::string source = png("clear.png", clear);
    const std::string result = write("clear.dds", rgba_chain({Picture(4, 4, {9, 9, 9, 0})}));
    const auto compared = compare_textures(source, result, false);
    ASSERT_TRUE(compared);
    EXPECT_FALSE(compared->levels[0].colour_psnr);  // nothing visible to compare
    EXPECT_EQ(*compared->levels[0].alpha_psnr, kIdenticalPsnr);

    const std::string red = png("red.png", Picture(4, 4, {255, 0, 0, 255}));
    const std::string dxt1 = write(
        "red.dds", testing::whole::dds(4, 4, "DXT1", testing::whole::bc1_block(0xF800, 0xF800, 0)));
    const auto bc1 = compare_textures(red, dxt1, false);
    ASSERT_TRUE(bc1) << bc1.error();
    EXPECT_EQ(bc1->format, "DXT1");
    EXPECT_EQ(*bc1->levels[0].colour_psnr, kIdenticalPsnr);
    EXPECT_FALSE(bc1->levels[0].alpha_psnr);
}

TEST_F(Compare, ResultsThatCannotBeComparedSaySo) {
    const std::string source = png("a.png", Picture(4, 4));
    const struct {
        std::string result;
        std::string message;
    } cases[] = {
        {(root() / "missing.dds").string(), "Texture file was not found."},
        {write("text.dds", "not a dds file at all, nothing like one, really not"),
         "The result is not a DDS file."},
        {write("short.dds", testing::whole::dds(8, 8, "DXT1", testing::whole::bc1_block(0, 0, 0))),
         "The result is cut short: level 0 is missing."},
        {write("chain.dds", legacy_header(4, 4, 3, kFourCC, code("DXT1")) + std::string(16, '\0')),
         "The result is cut short: level 2 is missing."},
        {write("cube.dds", cube(legacy_header(4, 4, 1, kFourCC, code("DXT1")))),
         "The result is a cube map; only 2D textures can be compared."},
        {write("cube10.dds", dx10_header(4, 4, 1, 71, 3, 0x4)),
         "The result is a cube map; only 2D textures can be compared."},
        {write("volume.dds", dx10_header(4, 4, 1, 71, 4)),
         "The result is a volume texture; only 2D textures can be compared."},
        {write("array.dds", dx10_header(4, 4, 1, 71, 3, 0, 6)),
         "The result is a texture array; only 2D textures can be compared."},
        {write("bc6.dds", dx10_header(4, 4, 1, 95) + std::string(16, '\0')),
         "The result is in BC6H_UF16, a format that cannot be compared."},
        {write("half.dds", legacy_header(4, 4, 1, kFourCC, 113) + std::string(128, '\0')),
         "The result is in A16B16G16R16F, a format that cannot be compared."},
        {write("etc.dds", legacy_header(4, 4, 1, kFourCC, code("ETC1")) + std::string(8, '\0')),
         "The result is in ETC1, a format that cannot be compared."},
        {write("bump.dds",
               legacy_header(4, 4, 1, kBumpDuDv, 16, {0xFF, 0xFF00, 0, 0}) + std::string(32, '\0')),
         "The result is in V8U8, a format that cannot be compared."},
        {write("empty.dds", legacy_header(0, 4, 1, kFourCC, code("DXT1"))),
         "The result is a DDS file without pixels."},
        {write("head10.dds", legacy_header(4, 4, 1, kFourCC, code("DX10")) + "\x47"),
         "The result is cut short inside its header."},
    };
    for (const auto& c : cases) {
        const auto compared = compare_textures(source, c.result, false);
        ASSERT_FALSE(compared) << c.result;
        EXPECT_EQ(compared.error(), c.message);
    }
    const auto no_source = compare_textures(write("b.txt", "text"),
                                            write("b.dds", rgba_chain({Picture(4, 4)})), false);
    ASSERT_FALSE(no_source);
    EXPECT_NE(no_source.error().find("The source could not be read"), std::string::npos);
    // A DDS source says what is wrong with it.
    const auto cube_source = compare_textures(
        write("c.dds",
              cube(legacy_header(4, 4, 1, kFourCC, code("DXT1")) + std::string(8 * 6, '\0'))),
        write("d.dds", rgba_chain({Picture(4, 4)})), false);
    ASSERT_FALSE(cube_source);
    EXPECT_EQ(cube_source.error(), "The source is a cube map; only 2D textures can be compared.");
}

// PSNR of one value `off` by `error` among `values` measured values.
double one_off(double error, double values) {
    return 10 * std::log10(255.0 * 255.0 * values / (error * error));
}

constexpr std::array<std::uint32_t, 4> kBgra = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                       kBgrx = {0xFF0000, 0xFF00, 0xFF, 0},
                                       kRgbaMasks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                                       kArgb1555 = {0x7C00, 0x3E0, 0x1F, 0x8000},
                                       kRgb565 = {0xF800, 0x7E0, 0x1F, 0},
                                       kAlphaMask = {0, 0, 0, 0xFF}, kRed = {0xFF, 0, 0, 0},
                                       kRedGreen = {0xFF, 0xFF00, 0, 0},
                                       kLuminanceAlpha = {0xFF, 0, 0, 0xFF00};

// One format: how it is written, what it must read as, and the figures of a source of one
// colour against a result whose level 0 has one texel off in one measured value.
struct FormatCase {
    std::string label;
    std::string name;
    ColourChannels colour;
    Texel source;  // every texel of the 4x4 source
    Texel stored;  // every texel of each level, as written
    Texel odd;     // texel (1, 2) of level 0, as written
    Texel shown;   // how `stored` reads back (one channel as grey; normal maps' z checked apart)
    Texel shown_odd;
    std::optional<double> colour_psnr;  // of level 0; lower levels are identical
    std::optional<double> alpha_psnr;
    std::function<std::string(std::uint32_t levels, const std::vector<Picture>&)> write;
};

auto legacy_masked(std::uint32_t flags, std::uint32_t bits, std::array<std::uint32_t, 4> masks) {
    return [=](std::uint32_t levels, const std::vector<Picture>& pictures) {
        return legacy_header(pictures[0].width, pictures[0].height, levels, flags, bits, masks) +
               chain(pictures, [&](const Picture& p) { return masked_texels(p, bits, masks); });
    };
}

auto dx10_masked(std::uint32_t dxgi, std::uint32_t bits, std::array<std::uint32_t, 4> masks) {
    return [=](std::uint32_t levels, const std::vector<Picture>& pictures) {
        return dx10_header(pictures[0].width, pictures[0].height, levels, dxgi) +
               chain(pictures, [&](const Picture& p) { return masked_texels(p, bits, masks); });
    };
}

auto legacy_blocks(std::uint32_t fourcc, Blocks kind) {
    return [=](std::uint32_t levels, const std::vector<Picture>& pictures) {
        return legacy_header(pictures[0].width, pictures[0].height, levels, kFourCC, fourcc) +
               chain(pictures, [&](const Picture& p) { return blocks(p, kind); });
    };
}

auto dx10_blocks(std::uint32_t dxgi, Blocks kind) {
    return [=](std::uint32_t levels, const std::vector<Picture>& pictures) {
        return dx10_header(pictures[0].width, pictures[0].height, levels, dxgi) +
               chain(pictures, [&](const Picture& p) { return blocks(p, kind); });
    };
}

std::vector<FormatCase> format_cases() {
    using C = ColourChannels;
    const Texel colour{132, 130, 132, 255};  // exact in 5:6:5
    const Texel colour_off{148, 130, 132, 255};
    const Texel see_through{132, 130, 132, 187};                     // alpha exact in 4 bits
    const Texel bc7{201, 101, 51, 255}, bc7_off{217, 101, 51, 255};  // one p-bit each
    const Texel grey{90, 90, 90, 255}, grey_stored{90, 0, 0, 255}, grey_off{106, 0, 0, 255};
    const Texel grey_shown_off{106, 106, 106, 255};
    const Texel normal{150, 110, 240, 255}, normal_stored{150, 110, 0, 255},
        normal_off{166, 110, 0, 255};
    const Texel bgra{10, 20, 30, 200}, bgra_off{10, 20, 30, 216};
    const Texel opaque{10, 20, 30, 255}, opaque_off{26, 20, 30, 255};
    const Texel five{82, 165, 41, 255}, five_clear{82, 165, 41, 0};  // exact in 5:5:5
    const Texel masked{50, 60, 70, 128}, alpha_only{0, 0, 0, 128}, alpha_off{0, 0, 0, 144};
    const Texel grey_alpha{90, 90, 90, 128}, grey_alpha_off{90, 90, 90, 144};
    const double rgb = one_off(16, 48), single = one_off(16, 16), xy = one_off(16, 32);
    return {
        {"DXT3", "DXT3", C::kRgb, colour, colour, see_through, colour, see_through, 100,
         one_off(68, 16), legacy_blocks(code("DXT3"), Blocks::kDxt3)},
        {"DXT3 in DX10", "DXT3", C::kRgb, colour, colour, see_through, colour, see_through, 100,
         one_off(68, 16), dx10_blocks(74, Blocks::kDxt3)},
        {"DXT5", "DXT5", C::kRgb, colour, colour, colour_off, colour, colour_off, rgb, 100,
         legacy_blocks(code("DXT5"), Blocks::kDxt5)},
        {"BC7", "BC7", C::kRgb, bc7, bc7, bc7_off, bc7, bc7_off, rgb, 100,
         dx10_blocks(98, Blocks::kBc7)},
        {"ATI1",
         "ATI1",
         C::kGrey,
         grey,
         grey_stored,
         grey_off,
         grey,
         grey_shown_off,
         single,
         {},
         legacy_blocks(code("ATI1"), Blocks::kBc4)},
        {"BC4 in DX10",
         "ATI1",
         C::kGrey,
         grey,
         grey_stored,
         grey_off,
         grey,
         grey_shown_off,
         single,
         {},
         dx10_blocks(80, Blocks::kBc4)},
        {"ATI2",
         "ATI2",
         C::kNormalXy,
         normal,
         normal_stored,
         normal_off,
         normal_stored,
         normal_off,
         xy,
         {},
         legacy_blocks(code("ATI2"), Blocks::kBc5)},
        {"BC5 in DX10",
         "ATI2",
         C::kNormalXy,
         normal,
         normal_stored,
         normal_off,
         normal_stored,
         normal_off,
         xy,
         {},
         dx10_blocks(83, Blocks::kBc5)},
        {"R8G8 in DX10",
         "G8R8",
         C::kNormalXy,
         normal,
         normal_stored,
         normal_off,
         normal_stored,
         normal_off,
         xy,
         {},
         dx10_masked(49, 16, kRedGreen)},
        {"A8R8G8B8", "A8R8G8B8", C::kRgb, bgra, bgra, bgra_off, bgra, bgra_off, 100, single,
         legacy_masked(kRgb | kAlphaPixels, 32, kBgra)},
        {"B8G8R8A8 in DX10", "A8R8G8B8", C::kRgb, bgra, bgra, bgra_off, bgra, bgra_off, 100, single,
         dx10_masked(87, 32, kBgra)},
        {"X8R8G8B8",
         "X8R8G8B8",
         C::kRgb,
         opaque,
         opaque,
         opaque_off,
         opaque,
         opaque_off,
         rgb,
         {},
         legacy_masked(kRgb, 32, kBgrx)},
        {"B8G8R8X8 in DX10",
         "X8R8G8B8",
         C::kRgb,
         opaque,
         opaque,
         opaque_off,
         opaque,
         opaque_off,
         rgb,
         {},
         dx10_masked(88, 32, kBgrx)},
        {"A8B8G8R8", "RGBA", C::kRgb, opaque, opaque, opaque_off, opaque, opaque_off, rgb, 100,
         legacy_masked(kRgb | kAlphaPixels, 32, kRgbaMasks)},
        {"A1R5G5B5", "A1R5G5B5", C::kRgb, five, five, five_clear, five, five_clear, 100,
         one_off(255, 16), legacy_masked(kRgb | kAlphaPixels, 16, kArgb1555)},
        {"B5G5R5A1 in DX10", "A1R5G5B5", C::kRgb, five, five, five_clear, five, five_clear, 100,
         one_off(255, 16), dx10_masked(86, 16, kArgb1555)},
        {"R5G6B5",
         "R5G6B5",
         C::kRgb,
         colour,
         colour,
         colour_off,
         colour,
         colour_off,
         rgb,
         {},
         legacy_masked(kRgb, 16, kRgb565)},
        {"A8",
         "A8",
         C::kNone,
         masked,
         alpha_only,
         alpha_off,
         alpha_only,
         alpha_off,
         {},
         single,
         legacy_masked(kAlphaOnly, 8, kAlphaMask)},
        {"A8 in DX10",
         "A8",
         C::kNone,
         masked,
         alpha_only,
         alpha_off,
         alpha_only,
         alpha_off,
         {},
         single,
         dx10_masked(65, 8, kAlphaMask)},
        {"L8",
         "L8",
         C::kGrey,
         grey,
         grey_stored,
         grey_off,
         grey,
         grey_shown_off,
         single,
         {},
         legacy_masked(kLuminance, 8, kRed)},
        {"R8 in DX10",
         "R8",
         C::kGrey,
         grey,
         grey_stored,
         grey_off,
         grey,
         grey_shown_off,
         single,
         {},
         dx10_masked(61, 8, kRed)},
        {"A8L8",
         "A8L8",
         C::kGrey,
         grey_alpha,
         {90, 0, 0, 128},
         {90, 0, 0, 144},
         grey_alpha,
         grey_alpha_off,
         100,
         single,
         legacy_masked(kLuminance | kAlphaPixels, 16, kLuminanceAlpha)},
    };
}

TEST_F(Compare, EveryFormatReadsItsLevelsAndMeasuresWhatItHolds) {
    for (const FormatCase& c : format_cases()) {
        SCOPED_TRACE(c.label);
        const std::string source = png("source.png", Picture(4, 4, c.source));
        Picture top(4, 4, c.stored);
        top.at(1, 2) = c.odd;
        const std::vector<Picture> levels = {top, Picture(2, 2, c.stored), Picture(1, 1, c.stored)};
        const std::string result = write(c.label + ".dds", c.write(3, levels));

        const auto dds = read_dds_levels(result, "The result");
        ASSERT_TRUE(dds) << dds.error();
        ASSERT_EQ(dds->levels.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const intake::DecodedImage image = decode_level(*dds, i);
            ASSERT_EQ(image.width, levels[i].width);
            for (std::uint32_t t = 0; t < image.width * image.height; ++t) {
                const bool odd = i == 0 && t == 2 * 4 + 1;
                const Texel want = odd ? c.shown_odd : c.shown;
                Texel got;
                std::copy_n(image.rgba.begin() + t * 4, 4, got.begin());
                if (c.colour == ColourChannels::kNormalXy) {
                    // Blue is the normal's z: with red and green, a vector of unit length.
                    const double x = got[0] / 127.5 - 1, y = got[1] / 127.5 - 1,
                                 z = got[2] / 127.5 - 1;
                    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 0.01) << "level " << i;
                    got[2] = want[2];
                }
                EXPECT_EQ(got, want) << "level " << i << ", texel " << t;
            }
        }

        const auto compared = compare_textures(source, result, false);
        ASSERT_TRUE(compared) << compared.error();
        EXPECT_EQ(compared->format, c.name);
        EXPECT_EQ(compared->colour, c.colour);
        ASSERT_EQ(compared->levels.size(), 3u);
        for (const LevelComparison& level : compared->levels) {
            const bool top_level = level.level == 0;
            EXPECT_EQ(level.colour_psnr.has_value(), c.colour_psnr.has_value());
            EXPECT_EQ(level.alpha_psnr.has_value(), c.alpha_psnr.has_value());
            if (c.colour_psnr) {
                EXPECT_NEAR(*level.colour_psnr, top_level ? *c.colour_psnr : kIdenticalPsnr, 0.01)
                    << "level " << level.level;
            }
            if (c.alpha_psnr) {
                EXPECT_NEAR(*level.alpha_psnr, top_level ? *c.alpha_psnr : kIdenticalPsnr, 0.01)
                    << "level " << level.level;
            }
        }
    }
}

TEST_F(Compare, TheHeaderSaysHowManyLevelsThereAre) {
    const std::string source = png("grey.png", Picture(4, 4, {90, 90, 90, 255}));
    const auto write_levels = legacy_masked(kLuminance, 8, kRed);
    const std::vector<Picture> three = {Picture(4, 4), Picture(2, 2), Picture(1, 1)};
    const struct {
        std::uint32_t declared;
        std::size_t read;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {9, 3}};  // 9: the chain ends at 1x1
    for (const auto& c : cases) {
        const auto compared = compare_textures(
            source,
            write("l8_" + std::to_string(c.declared) + ".dds", write_levels(c.declared, three)),
            false);
        ASSERT_TRUE(compared) << compared.error();
        EXPECT_EQ(compared->levels.size(), c.read) << c.declared << " declared";
    }
}

TEST_F(Compare, GreyIsTheSourcesLuminanceInLinearLight) {
    // Black and white: the one texel below holds half their light, which is stored as 188.
    Picture checker(2, 2, {0, 0, 0, 255});
    checker.at(0, 0) = checker.at(1, 1) = {255, 255, 255, 255};
    const std::string source = png("checker.png", checker);
    Picture checker_stored(2, 2, {0, 0, 0, 255});
    checker_stored.at(0, 0) = checker_stored.at(1, 1) = {255, 0, 0, 255};
    const auto level_one = [&](std::uint8_t stored) {
        const std::string result =
            write("checker.dds", legacy_masked(kLuminance, 8, kRed)(
                                     2, {checker_stored, Picture(1, 1, {stored, 0, 0, 255})}));
        return *compare_textures(source, result, false)->levels[1].colour_psnr;
    };
    EXPECT_GT(level_one(188), 50.0);
    EXPECT_LT(level_one(128), 20.0);
    // Green counts for more light than blue: a pure green source is a lighter grey.
    const std::string green = png("green.png", Picture(1, 1, {0, 255, 0, 255}));
    const auto grey_of = [&](std::uint8_t stored) {
        const std::string result = write("green.dds", legacy_masked(kLuminance, 8, kRed)(
                                                          1, {Picture(1, 1, {stored, 0, 0, 255})}));
        return *compare_textures(green, result, false)->levels[0].colour_psnr;
    };
    EXPECT_GT(grey_of(220), grey_of(128));  // 0.7152 of white's light is stored as 220
    EXPECT_GT(grey_of(220), 45.0);
}

TEST_F(Compare, NormalMapsAreMeasuredAgainstTheirVectorsAveragedAtTheirLength) {
    // Two unit vectors leaning apart: their plain average is shorter than either, and a lower
    // level that keeps unit length (x = y = 0.33, stored 170) is the one that matches.
    Picture tilted(2, 1, {204, 128, 230, 255});  // (0.6, 0, 0.8)
    tilted.at(1, 0) = {128, 204, 230, 255};      // (0, 0.6, 0.8)
    const std::string source = png("tilted.png", tilted);
    Picture stored(2, 1, {204, 128, 0, 255});
    stored.at(1, 0) = {128, 204, 0, 255};
    const auto level_one = [&](std::uint8_t xy) {
        const std::string chain_file =
            dx10_header(2, 1, 2, 49) + masked_texels(stored, 16, kRedGreen) +
            masked_texels(Picture(1, 1, {xy, xy, 0, 255}), 16, kRedGreen);
        return *compare_textures(source, write("tilted.dds", chain_file), false)
                    ->levels[1]
                    .colour_psnr;
    };
    EXPECT_GT(level_one(170), 45.0);
    EXPECT_GT(level_one(170), level_one(166) + 5);  // 166: the plain average
}

TEST_F(Compare, EveryFormatADictionaryHoldsIsRead) {
    // What `ytd unpack` writes: each texture's levels as the dictionary holds them.
    const std::string source = png("source.png", Picture(8, 8));
    for (const ytd::FormatFacts& facts : ytd::texture_formats()) {
        SCOPED_TRACE(std::string(facts.name));
        ytd::ByteBuffer data(ytd::chain_bytes(facts.format, 8, 8, 4));
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 29 + 7);
        const ytd::DictionaryTexture texture =
            ytd::new_texture("tex", facts.format, 8, 8, 4, ytd::own_bytes(std::move(data)));
        const ytd::ByteBuffer file = ytd::dds_file_for(texture);
        const std::string result =
            write(std::string(facts.name) + ".dds", std::string(file.begin(), file.end()));
        const auto compared = compare_textures(source, result, false);
        ASSERT_TRUE(compared) << compared.error();
        EXPECT_EQ(compared->format, facts.name == "A8B8G8R8" ? "RGBA" : std::string(facts.name));
        ASSERT_EQ(compared->levels.size(), 4u);
        EXPECT_EQ(compared->levels[3].width, 1u);
        const bool alpha = facts.dds.alpha != 0 || facts.name == "DXT3" || facts.name == "DXT5" ||
                           facts.name == "BC7";
        EXPECT_EQ(compared->levels[0].alpha_psnr.has_value(), alpha);
    }
}

TEST_F(Compare, EachLevelIsWrittenAsThePictureItWasMeasuredAs) {
    const std::string source = png("normal.png", Picture(4, 4, {150, 110, 240, 255}));
    Picture top(4, 4, {150, 110, 0, 255});
    top.at(1, 2) = {166, 110, 0, 255};
    const std::string result = write(
        "normal.dds", dx10_blocks(83, Blocks::kBc5)(2, {top, Picture(2, 2, {150, 110, 0, 255})}));
    const auto compared = compare_textures(source, result, true);
    ASSERT_TRUE(compared) << compared.error();
    const auto dds = read_dds_levels(result, "The result");
    ASSERT_TRUE(dds);
    for (const LevelComparison& level : compared->levels) {
        ASSERT_TRUE(level.image);
        EXPECT_EQ(fs::path(*level.image).parent_path().parent_path(), temp_root() / "previews");
        const auto picture = intake::decode_rgba(*level.image);
        ASSERT_TRUE(picture) << *level.image << " is a PNG";
        EXPECT_EQ(picture->rgba, decode_level(*dds, level.level).rgba);
    }
    // Asked again, the same pictures: made once.
    const auto again = compare_textures(source, result, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->levels[1].image, compared->levels[1].image);
}

}  // namespace
}  // namespace texmint::preview
