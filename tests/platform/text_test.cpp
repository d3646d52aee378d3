#include "platform/text.h"

#include <gtest/gtest.h>

namespace texmint::platform {
namespace {

struct LossyCase {
    std::string input;
    std::string expected;
};

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, ReplacesEachMaximalInvalidSubpartByOneReplacementCharacter) {
    const LossyCase cases[] = {
        {"", ""},
        {"plain.png", "plain.png"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},            // é
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
        {"a\xFF"
         "b",
         "a" + kFffd + "b"},  // never a lead byte
        {"\xC3", kFffd},      // truncated at the end
        {"\xE2\x82"
         "x",
         kFffd + "x"},                                        // truncated three-byte form
        {"\xC0\xAF", kFffd + kFffd},                          // overlong "/"
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
        {"\xF0\x9F\x98"
         "!",
         kFffd + "!"},                // 3 of 4 bytes: one mark
        {"\x80\x80", kFffd + kFffd},  // lone continuations
    };
    for (const LossyCase& c : cases) {
        EXPECT_EQ(utf8_lossy(c.input), c.expected) << testing::PrintToString(c.input);
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected) << testing::PrintToString(c.input);
    }
}

TEST(Utf8, PathTextIsNothingForAnInvalidNameAndLossyOtherwise) {
    const std::filesystem::path bad(std::string("dir/n\xFFme.png"));
    EXPECT_FALSE(path_text(bad).has_value());
    EXPECT_EQ(path_text_lossy(bad), "dir/n" + kFffd + "me.png");
    EXPECT_EQ(path_text(std::filesystem::path("dir/ok.png")), "dir/ok.png");
    EXPECT_EQ(path_from_text("a b/c.png").native(), "a b/c.png");
}

TEST(AsciiLower, LowersOnlyAToZ) {
    EXPECT_EQ(ascii_lower("PnG.JPEG"), "png.jpeg");
    EXPECT_EQ(ascii_lower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // ÉTÉ keeps its É
}

}  // namespace
}  // namespace texmint::platform
