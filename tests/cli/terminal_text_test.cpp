// What texmint writes for names: control characters and bytes that are not UTF-8 as \ooo,
// everything else as it is.
#include "terminal_text.h"

#include <gtest/gtest.h>

namespace texmint::cli {
namespace {

TEST(TerminalSafe, EscapesControlsAndInvalidBytesOnly) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"paint.png", "paint.png"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8.png",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8.png"},
        {"a\x1b]0;pwned\x07z", "a\\033]0;pwned\\007z"},  // a terminal's title
        {"two\nlines\r\t", "two\\012lines\\015\\011"},
        {std::string("nul\0.png", 8), "nul\\000.png"},
        {"del\x7f", "del\\177"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\302\\2332J"},               // U+009B, the one-character escape
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},  // U+00A0 is no control
        {"bad\xff", "bad\\377"},
        {"cut\xe2\x82", "cut\\342\\202"},
        {"overlong\xc0\xaf", "overlong\\300\\257"},
        {"surrogate\xed\xa0\x80", "surrogate\\355\\240\\200"},
        {"C:\\mods\\car", "C:\\mods\\car"},  // a backslash stays itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_safe(c.text), c.shown) << ::testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace texmint::cli
