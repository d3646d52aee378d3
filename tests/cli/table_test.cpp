// The command line's tables and help text, laid out for a given width.
#include "table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace texmint::cli {
namespace {

TEST(Table, LongTextsKeepBothEnds) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::string expected;
    };
    // The dots count towards the width: at 15 columns they leave 12, shared as 4 in front and 8 at
    // the end; at 10 they leave 7, shared as 2 and 5. With 3 columns or fewer there is room for
    // dots alone.
    const Case cases[] = {
        {"paint.png", 20, "paint.png"},
        {"jbib_diff_000_a_uni.png", 23, "jbib_diff_000_a_uni.png"},
        {"jbib_diff_000_a_uni.png", 15, "jbib..._uni.png"},  // the end keeps more
        {"ééééé_body.png", 10, "éé...y.png"},                // characters, not bytes
        {"abcdef", 3, "..."},
        {"abcdef", 2, ".."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortened_in_middle(c.text, c.columns), c.expected) << c.text;
        EXPECT_LE(text_columns(shortened_in_middle(c.text, c.columns)), c.columns);
    }
}

TEST(Table, OneColumnGivesWayToFitTheWidth) {
    // The true marks PATH as the column that may be shortened.
    const std::vector<Column> columns = {
        {"PATH", Column::Align::kLeft, true}, {"SIZE", Column::Align::kRight}, {"ALPHA"}};
    const std::vector<Row> rows = {{"short.png", "12", "yes"},
                                   {std::string(40, 'x') + "_end.png", "123456", "no"}};
    std::ostringstream wide;
    print_table(wide, columns, rows, 120);
    // PATH is as wide as its longest text, 48, with two spaces between columns. The last column
    // gets no padding.
    EXPECT_EQ(wide.str(), "PATH" + std::string(44, ' ') + "    SIZE  ALPHA\n" + "short.png" +
                              std::string(39, ' ') + "      12  yes\n" + std::string(40, 'x') +
                              "_end.png  123456  no\n");
    std::ostringstream narrow;
    // SIZE takes 6, ALPHA 5 and the gaps 4, which leaves 25 of the 40 for the path.
    print_table(narrow, columns, rows, 40);
    std::istringstream lines(narrow.str());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(text_columns(line), 40u) << line;
    }
    EXPECT_NE(narrow.str().find("\nxxxxxxxx...xxxxxx_end.png  123456  no\n"), std::string::npos)
        << narrow.str();
}

TEST(Table, WrapsAtSpaces) {
    // "one two three" would take 13 columns and "three four" 10, both over 9.
    EXPECT_EQ(wrapped("one two three four", 9),
              (std::vector<std::string>{"one two", "three", "four"}));
    // A word longer than the width stays whole on its own line.
    EXPECT_EQ(wrapped("a verylongword b", 4), (std::vector<std::string>{"a", "verylongword", "b"}));
    // Empty text still gives one line, an empty one.
    EXPECT_EQ(wrapped("", 10), (std::vector<std::string>{""}));
}

TEST(Table, PathsSortFolderByFolderWithoutLetterCase) {
    std::vector<std::string> paths = {"mods/car-x/a.png", "mods/car/b.png", "Mods/car/A.png",
                                      "mods/car/a.png"};
    // As plain bytes, "-" sorts before "/" and car-x would come first; compared by folder, car
    // precedes car-x. The two paths that differ only in case end up in their input order.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return path_less(a, b); });
    EXPECT_EQ(paths, (std::vector<std::string>{"Mods/car/A.png", "mods/car/a.png", "mods/car/b.png",
                                               "mods/car-x/a.png"}));
}

}  // namespace
}  // namespace texmint::cli
