#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <sys/stat.h>

#include "support/files.h"

namespace texmint::platform {
namespace {

using testing::TempFolder;
using testing::write_file;

TEST(FileFacts, FollowLinksAndTellFoldersFromFiles) {
    TempFolder temp;
    write_file(temp / "a.png", "12345");
    std::filesystem::create_directory(temp / "sub");
    std::filesystem::create_symlink(temp / "a.png", temp / "link.png");
    std::filesystem::create_directory_symlink(temp / "sub", temp / "sublink");

    const auto file = file_facts(temp / "link.png");
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->is_folder);
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->identity, file_facts(temp / "a.png")->identity);

    const auto folder = file_facts(temp / "sublink");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->is_folder);
    EXPECT_EQ(folder->identity, file_facts(temp / "sub")->identity);

    EXPECT_FALSE(file_facts(temp / "missing"));
    EXPECT_FALSE(file_facts(std::filesystem::path(std::string("a.png\0x", 7))));
}

TEST(ListFolder, ListsEveryEntryButDotAndDotDot) {
    TempFolder temp;
    write_file(temp / ".hidden.png", "");
    write_file(temp / "b.txt", "");
    std::filesystem::create_directory(temp / "sub");
    std::filesystem::create_symlink("b.txt", temp / "link");

    const auto entries = list_folder(temp.path());
    ASSERT_TRUE(entries);
    std::vector<std::pair<std::string, EntryKind>> seen;
    for (const FolderEntry& entry : *entries) seen.emplace_back(entry.name, entry.kind);
    std::sort(seen.begin(), seen.end());
    const std::vector<std::pair<std::string, EntryKind>> expected{
        {".hidden.png", EntryKind::kFile},
        {"b.txt", EntryKind::kFile},
        {"link", EntryKind::kUnknown},
        {"sub", EntryKind::kFolder},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(list_folder(temp / "b.txt"));
    EXPECT_FALSE(list_folder(temp / "missing"));
}

TEST(InputFile, ReadsSkipsAndStopsAtTheEnd) {
    TempFolder temp;
    write_file(temp / "f", "0123456789");
    auto file = InputFile::open(temp / "f");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 10u);
    std::array<std::uint8_t, 3> three{};
    EXPECT_EQ(file->read(three), 3u);
    EXPECT_EQ(three[0], '0');
    EXPECT_TRUE(file->skip(4));
    std::array<std::uint8_t, 8> rest{};
    EXPECT_EQ(file->read(rest), 3u);
    EXPECT_EQ(rest[0], '7');
    EXPECT_TRUE(file->skip(100));  // past the end: the next read finds nothing
    EXPECT_EQ(file->read(rest), 0u);
    EXPECT_FALSE(InputFile::open(temp / "missing"));
}

TEST(InputFile, OpeningANamedPipeDoesNotBlock) {
    TempFolder temp;
    const auto fifo = temp / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto file = InputFile::open(fifo);
    ASSERT_TRUE(file);
    std::array<std::uint8_t, 4> bytes{};
    const auto got = file->read(bytes);
    EXPECT_TRUE(!got || *got == 0);
}

}  // namespace
}  // namespace texmint::platform
