#include "intake/head_source.h"

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"

namespace texmint::intake {
namespace {

using testing::TempFolder;
using testing::write_file;

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string read_text(ByteSource& source, std::size_t count) {
    std::string out(count, '\0');
    const auto got = source.read(std::span(reinterpret_cast<std::uint8_t*>(out.data()), count));
    if (!got) return "<failed>";
    out.resize(*got);
    return out;
}

// Reads within the head never open the file; reads beyond it open it once, at the position
// the reading has reached, skips included.
TEST(HeadSource, ReadsOnFromTheFileWhereTheHeadEnds) {
    TempFolder temp;
    const auto path = write_file(temp / "f", "0123456789abcdefghij");
    const auto head = bytes("01234");
    int opens = 0;
    HeadSource source(head, 5, std::nullopt, [&] {
        ++opens;
        return platform::InputFile::open(path);
    });
    EXPECT_EQ(read_text(source, 3), "012");
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(read_text(source, 4), "3456");  // across the end of the head
    EXPECT_TRUE(source.skip(3));
    EXPECT_EQ(read_text(source, 2), "ab");
    EXPECT_TRUE(source.skip(100));
    EXPECT_EQ(read_text(source, 2), "");
    EXPECT_EQ(opens, 1);
}

// A head shorter than asked for is the whole file: nothing is opened.
TEST(HeadSource, AShortHeadIsTheWholeFile) {
    const auto head = bytes("abc");
    HeadSource source(head, 26, std::nullopt, []() -> std::optional<platform::InputFile> {
        ADD_FAILURE() << "opened";
        return std::nullopt;
    });
    EXPECT_TRUE(source.skip(1));
    EXPECT_EQ(read_text(source, 10), "bc");
    EXPECT_EQ(read_text(source, 10), "");
}

// A file that can no longer be opened fails the read that needs it.
TEST(HeadSource, AFileThatIsGoneFailsTheReadBeyondTheHead) {
    const auto head = bytes("abcd");
    HeadSource source(head, 4, std::nullopt, [] { return std::optional<platform::InputFile>(); });
    EXPECT_EQ(read_text(source, 4), "abcd");
    EXPECT_EQ(read_text(source, 1), "<failed>");
}

// A file left open after the head is read on without opening it again.
TEST(HeadSource, TakesOverTheFileLeftOpen) {
    TempFolder temp;
    const auto path = write_file(temp / "f", "0123456789");
    auto file = platform::InputFile::open(path);
    ASSERT_TRUE(file);
    std::array<std::uint8_t, 4> first{};
    ASSERT_EQ(file->read(first), 4u);
    HeadSource source(first, 4, std::move(file), []() -> std::optional<platform::InputFile> {
        ADD_FAILURE() << "opened again";
        return std::nullopt;
    });
    EXPECT_EQ(read_text(source, 4), "0123");
    EXPECT_TRUE(source.skip(5));
    EXPECT_EQ(read_text(source, 5), "9");
}

}  // namespace
}  // namespace texmint::intake
