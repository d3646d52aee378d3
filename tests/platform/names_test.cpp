#include "platform/names.h"

#include <gtest/gtest.h>

namespace texmint::platform {
namespace {

struct NameCase {
    std::string_view name;
    std::optional<std::string_view> extension;
    std::string_view stem;
};

TEST(Names, ExtensionAndStemFollowTheLastDot) {
    const NameCase cases[] = {
        {"body.png", "png", "body"},
        {"x.tar.png", "png", "x.tar"},
        {"body.old.png", "png", "body.old"},
        {".png", std::nullopt, ".png"},
        {"..", std::nullopt, ".."},
        {"x.png.", "", "x.png"},
        {"README", std::nullopt, "README"},
        {"..png", "png", "."},
        {"", std::nullopt, ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(name_extension(c.name), c.extension) << c.name;
        EXPECT_EQ(name_stem(c.name), c.stem) << c.name;
    }
}

TEST(Names, WorksOnWideNamesToo) {
    EXPECT_EQ(name_extension(std::wstring_view(L"a.DDS")), std::wstring_view(L"DDS"));
    EXPECT_EQ(name_stem(std::wstring_view(L"a.DDS")), std::wstring_view(L"a"));
}

TEST(Names, JoinAddsASeparatorOnlyWhereNeeded) {
    const std::string sep(1, kSeparator);
    EXPECT_EQ(join_name(std::string_view("mods"), std::string_view("a.png")),
              "mods" + sep + "a.png");
    EXPECT_EQ(join_name(std::string_view("mods" + sep), std::string_view("a.png")),
              "mods" + sep + "a.png");
    EXPECT_EQ(join_name(std::string_view(""), std::string_view("a.png")), "a.png");
}

}  // namespace
}  // namespace texmint::platform
