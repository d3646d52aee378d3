// The command line's type guess against tests/support/type_name_cases.json, the table the
// page's guess (ui/js/naming.js) answers too.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "convert/type_from_name.h"

namespace texmint::convert {
namespace {

TEST(TypeFromName, AnswersThePagesTable) {
    std::ifstream in(TEXMINT_TYPE_NAME_CASES);
    const nlohmann::json cases = nlohmann::json::parse(in);
    ASSERT_FALSE(cases.empty());
    for (const auto& entry : cases) {
        const std::string name = entry.at(0).get<std::string>();
        const std::string expected = entry.at(1).get<std::string>();
        EXPECT_EQ(choice_text(kTextureTypes, type_from_name(name)), expected) << name;
    }
}

// Where no one chose a type, a stem's ending that the mipmap rules read wins over a word
// elsewhere in it; other names take the page's guess.
TEST(TypeFromName, AnUnchosenTypeLeavesTheEndingToTheMipmapRules) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/m/jbib_normal_000_a_uni.png", "normal"},
        {"/m/jbib_spec_000_a_uni.png", "specular"},
        {"/m/glow.png", "emissive"},
        {"/m/glow_color_nm.png", "unclassified"},
        {"/m/plain_color_nm.png", "unclassified"},
        {"/m/rock_normal_mask.png", "unclassified"},
        {"/m/logo.png", "unclassified"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(unchosen_type_for_path(path), type) << path;
}

TEST(TypeFromName, StemDropsOnlyTheLastExtension) {
    EXPECT_EQ(name_stem("a.b.png"), "a.b");
    EXPECT_EQ(name_stem(".png"), "");
    EXPECT_EQ(name_stem("noext"), "noext");
    EXPECT_EQ(name_stem("trailing."), "trailing.");
}

}  // namespace
}  // namespace texmint::convert
