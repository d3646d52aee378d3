// Comparing a DDS result with its source, level by level: the figures against the source
// averaged in linear light, what counts (alpha-weighted colour, alpha where the format has it),
// and the results that cannot be compared.
#include "preview/compare.h"

#include <gtest/gtest.h>

#include <cmath>

#include "preview/dds_levels.h"
#include "support/image_files.h"
#include "support/tree.h"

namespace texmint::preview {
namespace {

using testing::whole::Picture;
using testing::whole::Texel;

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
         "The result is not a DDS file in DXT1, DXT5 or 32-bit RGBA."},
        {write("short.dds", testing::whole::dds(8, 8, "DXT1", testing::whole::bc1_block(0, 0, 0))),
         "The result is cut short: level 0 is missing."},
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
}

TEST(DdsLevels, ALevelAloneIsADdsOfThatLevel) {
    DdsLevels dds;
    dds.format = LevelFormat::kBC1;
    dds.bytes.assign(128 + 8 + 8, 7);
    dds.levels = {{4, 4, 128, 8}, {2, 2, 136, 8}};
    const std::vector<std::uint8_t> alone = single_level_file(dds, 1);
    ASSERT_EQ(alone.size(), 128u + 8);
    EXPECT_EQ(std::string(alone.begin(), alone.begin() + 4), "DDS ");
    EXPECT_EQ(alone[12], 2);  // height
    EXPECT_EQ(alone[16], 2);  // width
    EXPECT_EQ(alone[28], 1);  // one level
    EXPECT_EQ(std::string(alone.begin() + 84, alone.begin() + 88), "DXT1");
}

}  // namespace
}  // namespace texmint::preview
