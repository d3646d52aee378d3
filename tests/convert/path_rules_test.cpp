// The path-text rules under both path styles.
#include "convert/path_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace texmint::convert {
namespace {

constexpr PathStyle kWin = PathStyle::kWindows;
constexpr PathStyle kPosix = PathStyle::kPosix;

struct NameCase {
    PathStyle style;
    std::string path;
    std::optional<std::string> parent;
    std::string stem;
    std::optional<std::string> extension;
};

class NameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRules, ParentStemAndExtension) {
    const NameCase& c = GetParam();
    EXPECT_EQ(parent_of(c.path, c.style), c.parent) << c.path;
    EXPECT_EQ(stem_of(c.path, c.style), c.stem) << c.path;
    EXPECT_EQ(extension_of(c.path, c.style), c.extension) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameRules,
    ::testing::Values(
        NameCase{kWin, R"(C:\mods\car\paint.png)", R"(C:\mods\car)", "paint", "png"},
        NameCase{kWin, "C:/mods/car/paint.PNG", "C:/mods/car", "paint", "PNG"},
        NameCase{kWin, R"(C:\mods\car\body.old.png)", R"(C:\mods\car)", "body.old", "png"},
        NameCase{kWin, R"(C:\mods\.png)", R"(C:\mods)", ".png", std::nullopt},
        NameCase{kWin, R"(C:\mods\noext)", R"(C:\mods)", "noext", std::nullopt},
        NameCase{kWin, R"(C:\mods\a.)", R"(C:\mods)", "a", ""},
        NameCase{kWin, R"(C:\mods\car\\)", R"(C:\mods)", "car", std::nullopt},
        NameCase{kWin, R"(C:\mods\.\car\.)", R"(C:\mods)", "car", std::nullopt},
        NameCase{kWin, R"(C:\paint.dds)", R"(C:\)", "paint", "dds"},
        NameCase{kWin, "C:paint.dds", "C:", "paint", "dds"},
        NameCase{kWin, R"(C:\)", std::nullopt, "texture", std::nullopt},
        NameCase{kWin, R"(C:\mods\..)", R"(C:\mods)", "texture", std::nullopt},
        NameCase{kWin, R"(\\server\share\paint.tga)", R"(\\server\share\)", "paint", "tga"},
        NameCase{kWin, R"(\\server\share)", std::nullopt, "texture", std::nullopt},
        NameCase{kWin, R"(\\?\C:\mods\paint.tga)", R"(\\?\C:\mods)", "paint", "tga"},
        NameCase{kWin, "paint.png", "", "paint", "png"},
        NameCase{kWin, "", std::nullopt, "texture", std::nullopt},
        NameCase{kPosix, "/mods/car/paint.png", "/mods/car", "paint", "png"},
        NameCase{kPosix, R"(/mods/car\paint.png)", "/mods", R"(car\paint)", "png"},
        NameCase{kPosix, "/mods//car///paint.tga/", "/mods//car", "paint", "tga"},
        NameCase{kPosix, "/paint.dds", "/", "paint", "dds"},
        NameCase{kPosix, "/", std::nullopt, "texture", std::nullopt},
        NameCase{kPosix, "C:/x.png", "C:", "x", "png"},
        NameCase{kPosix, "/mods/\xff\xfe.png", "/mods", "texture", "png"}));

TEST(PathRules, ParentOrDotStandsInForMissingParents) {
    EXPECT_EQ(parent_or_dot("paint.png", kPosix), ".");
    EXPECT_EQ(parent_or_dot("/", kPosix), ".");
    EXPECT_EQ(parent_or_dot(R"(C:\)", kWin), ".");
    EXPECT_EQ(parent_or_dot("/mods/paint.png", kPosix), "/mods");
}

TEST(PathRules, HasExtensionNeedsTheWholeExtensionInAnyCase) {
    EXPECT_TRUE(has_extension("a/paint.DDS", "dds", kPosix));
    EXPECT_TRUE(has_extension("a/paint.dDs", "dds", kPosix));
    EXPECT_FALSE(has_extension("a/paint.ddsx", "dds", kPosix));
    EXPECT_FALSE(has_extension("a/.dds", "dds", kPosix));
    EXPECT_FALSE(has_extension("a/paint", "dds", kPosix));
    EXPECT_TRUE(has_extension(R"(C:\a\paint.Dds)", "dds", kWin));
}

TEST(PathRules, JoinAddsOneSeparatorOfTheStyle) {
    EXPECT_EQ(join_path(R"(C:\mods)", "DDS Output", kWin), R"(C:\mods\DDS Output)");
    EXPECT_EQ(join_path(R"(C:\)", "x.dds", kWin), R"(C:\x.dds)");
    EXPECT_EQ(join_path("C:/mods/", "x.dds", kWin), "C:/mods/x.dds");
    EXPECT_EQ(join_path("/mods", "x.dds", kPosix), "/mods/x.dds");
    EXPECT_EQ(join_path("/", "x.dds", kPosix), "/x.dds");
    EXPECT_EQ(join_path("", "x.dds", kPosix), "x.dds");
    EXPECT_EQ(join_path(R"(/mods\)", "x.dds", kPosix), R"(/mods\/x.dds)");
}

struct FolderCase {
    PathStyle style;
    std::string a;
    std::string b;
    bool same;
};

class SameFolderText : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SameFolderText, ComparesComponents) {
    const FolderCase& c = GetParam();
    EXPECT_EQ(same_folder_text(c.a, c.b, c.style), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(same_folder_text(c.b, c.a, c.style), c.same) << c.b << " vs " << c.a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameFolderText,
    ::testing::Values(FolderCase{kWin, R"(C:\mods\car)", "C:/mods/car", true},
                      FolderCase{kWin, R"(C:\mods\car)", R"(C:\mods\car\)", true},
                      FolderCase{kWin, R"(C:\mods\car)", R"(C:\\mods\.\car)", true},
                      FolderCase{kWin, R"(C:\mods\car)", R"(c:\mods\car)", true},
                      FolderCase{kWin, R"(C:\mods\car)", R"(C:\MODS\Car)", true},
                      FolderCase{kWin, R"(C:\mods\car)", R"(D:\mods\car)", false},
                      FolderCase{kWin, R"(C:\mods\car)", R"(C:mods\car)", false},
                      FolderCase{kWin, R"(C:\mods\car)", R"(C:\mods)", false},
                      FolderCase{kWin, R"(C:\mods\car)", R"(C:\mods\car\..)", false},
                      FolderCase{kWin, R"(\\Server\Share\x)", R"(//server/share/x/)", true},
                      FolderCase{kWin, R"(\\server\share)", R"(\\server\share\)", true},
                      FolderCase{kWin, ".", "", true},
                      FolderCase{kPosix, "/mods/car", "/mods//car/", true},
                      FolderCase{kPosix, "/mods/car", "/mods/./car", true},
                      FolderCase{kPosix, "/mods/car", "/mods/Car", false},
                      FolderCase{kPosix, R"(/mods\car)", "/mods/car", false},
                      FolderCase{kPosix, "/mods/car", "mods/car", false},
                      FolderCase{kPosix, ".", "./", true}));

}  // namespace
}  // namespace texmint::convert
