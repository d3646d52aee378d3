// Path texts on Windows: UTF-16 names, unpaired surrogates, both separators.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "platform/utf16_win.h"

namespace texmint::platform {
namespace {

// For valid input `lossy` is also the exact result, so one text serves the strict and the lossy
// conversions.
struct Utf16Case {
    std::wstring units;
    std::string lossy;  // the UTF-8 form with U+FFFD for bad units
    bool valid;
};

TEST(Utf16, ConvertsToUtf8AndFlagsUnpairedSurrogates) {
    // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. In the last case the
    // first unit is followed by another high one, so it alone is replaced and the pair after it
    // must still decode.
    const Utf16Case cases[] = {
        {L"", "", true},
        {L"C:\\mods\\paint.png", "C:\\mods\\paint.png", true},
        {L"caf\u00e9 \u6f22", "caf\xC3\xA9 \xE6\xBC\xA2", true},
        {std::wstring{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", true},  // a pair: U+1F600
        {std::wstring{L'a', 0xD800, L'b'},
         "a\xEF\xBF\xBD"
         "b",
         false},                                                            // lone high
        {std::wstring{L'a', 0xDC00}, "a\xEF\xBF\xBD", false},               // lone low
        {std::wstring{0xD800}, "\xEF\xBF\xBD", false},                      // high at the end
        {std::wstring{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},  // reversed pair
        {std::wstring{0xD800, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lossy);
        EXPECT_EQ(utf16_to_utf8_lossy(c.units), c.lossy);
        // The strict conversion returns no value for a bad unit instead of a changed text, and the
        // path functions below must agree with it.
        EXPECT_EQ(utf16_to_utf8(c.units).has_value(), c.valid);
        if (c.valid) EXPECT_EQ(*utf16_to_utf8(c.units), c.lossy);
        EXPECT_EQ(path_text(std::filesystem::path(c.units)).has_value(), c.valid);
        EXPECT_EQ(path_text_lossy(std::filesystem::path(c.units)), c.lossy);
    }
}

TEST(Utf16, TextsBecomePathsUnchanged) {
    // Forward slashes, a trailing separator, a server path and the empty text must all survive the
    // round trip without being normalised.
    const std::string texts[] = {"C:\\mods\\car\\paint.png", "C:/mods/car/",
                                 "\\\\server\\share\\a b", "caf\xC3\xA9\\\xF0\x9F\x98\x80.dds", ""};
    for (const auto& text : texts) {
        const auto path = path_from_text(text);
        ASSERT_TRUE(path_text(path).has_value()) << text;
        EXPECT_EQ(*path_text(path), text);
    }
    // The stored units are checked directly, since a round trip could hide the same mistake made
    // in both directions.
    EXPECT_EQ(path_from_text("\xF0\x9F\x98\x80").native(), (std::wstring{0xD83D, 0xDE00}));
}

TEST(Utf16, InvalidUtf8BecomesReplacementCharacters) {
    // The literal is split because "b" is a hex digit and would be read as part of the escape.
    EXPECT_EQ(utf8_to_utf16("a\xFF"
                            "b"),
              L"a\uFFFDb");
    // Decoded, these bytes would be U+D800. UTF-8 allows no second byte above 9F after ED, so each
    // of the three bytes becomes its own replacement.
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    // The two bytes are a correct start of a three-byte character, so together they give one
    // replacement.
    EXPECT_EQ(utf8_to_utf16("\xE6\xBC"), L"\uFFFD");                  // cut short
    // Read loosely, the bytes would give 0x2F, a slash. C0 cannot start a character and AF cannot
    // stand alone, hence two replacements.
    EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), L"\uFFFD\uFFFD");            // overlong
}

TEST(Separators, BothSlashesSeparateAndBackslashJoins) {
    EXPECT_TRUE(is_separator('\\'));
    EXPECT_TRUE(is_separator('/'));
    EXPECT_FALSE(is_separator(':'));
    EXPECT_EQ(kSeparator, '\\');
    EXPECT_EQ(path_text(path_from_text("C:\\mods") / "DDS Output"), "C:\\mods\\DDS Output");
}

}  // namespace
}  // namespace texmint::platform
