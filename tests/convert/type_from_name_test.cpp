// The command line's type guess against tests/support/type_name_cases.json, the table the
// page's guess (ui/js/naming.js) answers too.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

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

TEST(TypeFromName, StemDropsOnlyTheLastExtension) {
    EXPECT_EQ(name_stem("a.b.png"), "a.b");
    EXPECT_EQ(name_stem(".png"), "");
    EXPECT_EQ(name_stem("noext"), "noext");
    EXPECT_EQ(name_stem("trailing."), "trailing.");
}

}  // namespace
}  // namespace texmint::convert
