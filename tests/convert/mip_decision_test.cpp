// The mipmap decision as a table: texture types, names and pixels (real files, read as the
// conversion reads them), and the engine options of each mode.
#include "convert/mip_decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_files.h"
#include "support/tree.h"

namespace texmint::convert {
namespace {

using testing::whole::Picture;
using testing::whole::Texel;

enum class Pixels { kNormalMap, kCutout, kSoftAlpha, kOpaqueColour, kNotAnImage };

Picture picture_of(Pixels kind) {
    Picture p(16, 16);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            Texel& t = p.at(x, y);
            switch (kind) {
                case Pixels::kNormalMap:  // a bumpy surface: unit vectors leaning a little
                    t = x % 2 ? Texel{150, 128, 250, 255} : Texel{128, 106, 250, 255};
                    break;
                case Pixels::kCutout:  // leaves: clear around, opaque inside, a soft edge texel
                    t = {60, 140, 40, static_cast<std::uint8_t>(x < 6 ? 0 : x == 6 ? 128 : 255)};
                    break;
                case Pixels::kSoftAlpha:  // smoke: alpha fading across
                    t = {200, 200, 200, static_cast<std::uint8_t>(x * 16 + y)};
                    break;
                default:
                    t = {200, 90, 40, 255};
            }
        }
    }
    return p;
}

struct DecisionCase {
    std::string name;
    std::string type;
    Pixels pixels;
    AlphaKnowledge alpha;
    MipMode asked;
    MipMode expected;
};

std::ostream& operator<<(std::ostream& out, const DecisionCase& c) {
    return out << c.name << " as " << c.type;
}

class DecideMips : public testing::TempTreeTest,
                   public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecideMips, PicksTheModeOfTheTable) {
    const DecisionCase& c = GetParam();
    const std::filesystem::path file = root() / c.name;
    if (c.pixels == Pixels::kNotAnImage) {
        testing::write_file(file, "not an image at all");
    } else if (file.extension() == ".dds") {
        testing::write_file(file, testing::whole::dds_rgba(picture_of(c.pixels)));
    } else {
        testing::write_file(file, testing::whole::png_image(picture_of(c.pixels), 6, 8));
    }
    TextureInput texture;
    texture.path = file.string();
    texture.type = c.type;
    texture.mips = c.asked;
    const MipChoice choice = decide_mips(texture, c.alpha);
    EXPECT_EQ(choice_text(kMipModes, choice.mode), choice_text(kMipModes, c.expected))
        << choice.reason;
    EXPECT_FALSE(choice.reason.empty());
}

constexpr auto kAuto = MipMode::kAuto;

INSTANTIATE_TEST_SUITE_P(
    Table, DecideMips,
    ::testing::Values(
        // Normal maps: by type or by name (unclassified), confirmed by the pixels.
        DecisionCase{"rock_n.png", "unclassified", Pixels::kNormalMap, false, kAuto,
                     MipMode::kNormal},
        DecisionCase{"Rock_NRM.PNG", "unclassified", Pixels::kNormalMap, false, kAuto,
                     MipMode::kNormal},
        DecisionCase{"wall_nm.png", "unclassified", Pixels::kNormalMap, false, kAuto,
                     MipMode::kNormal},
        DecisionCase{"wall_normal.png", "unclassified", Pixels::kNormalMap, false, kAuto,
                     MipMode::kNormal},
        DecisionCase{"wall_nor.png", "unclassified", Pixels::kNormalMap, false, kAuto,
                     MipMode::kNormal},
        DecisionCase{"bumps.png", "normal", Pixels::kNormalMap, false, kAuto, MipMode::kNormal},
        // DDS sources' pixels are read too.
        DecisionCase{"rock_n.dds", "unclassified", Pixels::kNormalMap, false, kAuto,
                     MipMode::kNormal},
        DecisionCase{"paint_n.dds", "unclassified", Pixels::kOpaqueColour, false, kAuto,
                     MipMode::kPlain},
        DecisionCase{"leaves.dds", "diffuse", Pixels::kCutout, true, kAuto, MipMode::kCutout},
        // ... but pixels that are not vectors, or that cannot be read, are left plain.
        DecisionCase{"paint_n.png", "unclassified", Pixels::kOpaqueColour, false, kAuto,
                     MipMode::kPlain},
        DecisionCase{"bumps.png", "normal", Pixels::kOpaqueColour, false, kAuto, MipMode::kPlain},
        DecisionCase{"bumps_n.png", "unclassified", Pixels::kNotAnImage, std::nullopt, kAuto,
                     MipMode::kPlain},
        // Vector pixels make no normal map without the type or the name; a name the user's type
        // contradicts counts for nothing.
        DecisionCase{"sky.png", "unclassified", Pixels::kNormalMap, false, kAuto, MipMode::kColour},
        DecisionCase{"rock_n.png", "diffuse", Pixels::kNormalMap, false, kAuto, MipMode::kColour},
        // Data maps are plain.
        DecisionCase{"car_spec.png", "unclassified", Pixels::kOpaqueColour, false, kAuto,
                     MipMode::kPlain},
        DecisionCase{"car_s.png", "unclassified", Pixels::kOpaqueColour, false, kAuto,
                     MipMode::kPlain},
        DecisionCase{"shine.png", "specular", Pixels::kCutout, true, kAuto, MipMode::kPlain},
        // Cutouts by their alpha; soft alpha and opaque textures are colour.
        DecisionCase{"leaves.png", "diffuse", Pixels::kCutout, true, kAuto, MipMode::kCutout},
        DecisionCase{"fence.png", "unclassified", Pixels::kCutout, true, kAuto, MipMode::kCutout},
        DecisionCase{"smoke.png", "emissive", Pixels::kSoftAlpha, true, kAuto, MipMode::kColour},
        DecisionCase{"paint.png", "diffuse", Pixels::kOpaqueColour, false, kAuto, MipMode::kColour},
        // Alpha the conversion takes as absent (a forced "no") makes no cutout.
        DecisionCase{"leaves.png", "diffuse", Pixels::kCutout, false, kAuto, MipMode::kColour},
        // A mode asked for wins over everything.
        DecisionCase{"rock_n.png", "normal", Pixels::kNormalMap, false, MipMode::kPlain,
                     MipMode::kPlain},
        DecisionCase{"paint.png", "diffuse", Pixels::kOpaqueColour, false, MipMode::kNormal,
                     MipMode::kNormal},
        DecisionCase{"smoke.png", "diffuse", Pixels::kSoftAlpha, true, MipMode::kCutout,
                     MipMode::kCutout}));

TEST(MipDecision, NamesCountOnlyAsTheStemsEnd) {
    EXPECT_TRUE(name_facts("/m/rock_n.png").normal_name);
    EXPECT_TRUE(name_facts("C:\\m\\ROCK_NORMAL.TGA").normal_name);
    EXPECT_FALSE(name_facts("/m/rock_n_old.png").normal_name);
    EXPECT_FALSE(name_facts("/m/_n.png").normal_name);  // the suffix alone names nothing
    EXPECT_FALSE(name_facts("/m/iron.png").normal_name);
    EXPECT_FALSE(name_facts("/m/_n.d/paint.png").normal_name);  // folders do not count
    EXPECT_TRUE(name_facts("/m/glass_mask.dds").data_name);
    EXPECT_FALSE(name_facts("/m/glass_masks.dds").data_name);
}

TEST(MipDecision, PixelsAreReadOnlyWhereARuleNeedsThem) {
    MipFacts opaque = name_facts("/m/paint.png");
    opaque.type = TextureType::kDiffuse;
    opaque.alpha = false;
    EXPECT_FALSE(mips_need_pixels(opaque));
    MipFacts named = name_facts("/m/paint_n.png");
    named.alpha = false;
    EXPECT_TRUE(mips_need_pixels(named));
    MipFacts unknown = name_facts("/m/paint.png");
    EXPECT_TRUE(mips_need_pixels(unknown));  // transparency not known: a cutout may be there
    MipFacts specular = name_facts("/m/paint_n.png");
    specular.type = TextureType::kSpecular;
    EXPECT_FALSE(mips_need_pixels(specular));
}

TEST(MipDecision, EachModeHasItsEngineOptions) {
    using Strings = std::vector<std::string>;
    EXPECT_EQ(mip_arguments(MipMode::kColour), Strings({"-srgb"}));
    EXPECT_EQ(mip_arguments(MipMode::kCutout), Strings({"-srgb", "-keepcoverage", "0.5"}));
    EXPECT_EQ(mip_arguments(MipMode::kNormal), Strings({"-nmap-mips"}));
    EXPECT_EQ(mip_arguments(MipMode::kPlain), Strings());
}

class MipsByType : public testing::TempTreeTest {};

TEST_F(MipsByType, AnswersEveryTypeFromOneRead) {
    const std::filesystem::path file = root() / "bumps.png";
    testing::write_file(file, testing::whole::png_image(picture_of(Pixels::kNormalMap), 6, 8));
    const MipChoicesByType choices = mips_by_type(file.string(), false);
    EXPECT_EQ(choices[0].mode, MipMode::kColour);  // diffuse
    EXPECT_EQ(choices[1].mode, MipMode::kNormal);  // normal
    EXPECT_EQ(choices[2].mode, MipMode::kPlain);   // specular
    EXPECT_EQ(choices[3].mode, MipMode::kColour);  // emissive
    EXPECT_EQ(choices[4].mode, MipMode::kColour);  // unclassified, no normal name
}

}  // namespace
}  // namespace texmint::convert
