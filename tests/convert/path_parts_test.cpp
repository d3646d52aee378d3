// The path-text rules under both path styles.
#include "platform/path_parts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace texmint::platform {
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
    const PathParts parts(c.path, c.style);
    EXPECT_EQ(parts.parent(), c.parent) << c.path;
    EXPECT_EQ(parts.stem(), c.stem) << c.path;
    EXPECT_EQ(parts.extension(), c.extension) << c.path;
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

TEST(PathParts, ParentOrDotStandsInForMissingParents) {
    EXPECT_EQ(PathParts("paint.png", kPosix).parent_or_dot(), ".");
    EXPECT_EQ(PathParts("/", kPosix).parent_or_dot(), ".");
    EXPECT_EQ(PathParts(R"(C:\)", kWin).parent_or_dot(), ".");
    EXPECT_EQ(PathParts("/mods/paint.png", kPosix).parent_or_dot(), "/mods");
}

TEST(PathParts, HasExtensionNeedsTheWholeExtensionInAnyCase) {
    EXPECT_TRUE(PathParts("a/paint.DDS", kPosix).has_extension("dds"));
    EXPECT_TRUE(PathParts("a/paint.dDs", kPosix).has_extension("dds"));
    EXPECT_FALSE(PathParts("a/paint.ddsx", kPosix).has_extension("dds"));
    EXPECT_FALSE(PathParts("a/.dds", kPosix).has_extension("dds"));
    EXPECT_FALSE(PathParts("a/paint", kPosix).has_extension("dds"));
    EXPECT_TRUE(PathParts(R"(C:\a\paint.Dds)", kWin).has_extension("dds"));
}

TEST(PathParts, JoinAddsOneSeparatorOfTheStyle) {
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

class SameFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SameFolder, ComparesComponents) {
    const FolderCase& c = GetParam();
    const PathParts a(c.a, c.style), b(c.b, c.style);
    EXPECT_EQ(a.same_folder(b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(b.same_folder(a), c.same) << c.b << " vs " << c.a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameFolder,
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

TEST(PathParts, StaysBelowOnlyWithoutRootsDrivesOrParentSteps) {
    struct Case {
        PathStyle style;
        std::string text;
        bool below;
    };
    const Case cases[] = {
        {kPosix, "body.png", true},
        {kPosix, "ped1/textures/body.png", true},
        {kPosix, "./a/./b.png", true},
        {kPosix, "a\\..\\b.png", true},  // one name here: a backslash is no separator
        {kPosix, "C:body.png", true},
        {kPosix, "", false},
        {kPosix, ".", false},
        {kPosix, "../x.png", false},
        {kPosix, "a/../b.png", false},
        {kPosix, "a/..", false},
        {kPosix, "/etc/x.png", false},
        {kPosix, std::string("a\0b", 3), false},
        {kWin, R"(ped1\body.png)", true},
        {kWin, R"(a\..\b.png)", false},
        {kWin, R"(C:\x.png)", false},
        {kWin, "C:x.png", false},
        {kWin, R"(\x.png)", false},
        {kWin, R"(\\server\share\x.png)", false},
        {kWin, R"(\\?\C:\x.png)", false},
        {kWin, R"(a\b:stream\x.png)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathParts(c.text, c.style).stays_below(), c.below) << c.text;
    }
}

}  // namespace
}  // namespace texmint::platform
