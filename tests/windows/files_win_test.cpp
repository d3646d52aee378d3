// File queries on Windows: facts and identities, listings, reading, device names.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "test_folder_win.h"

namespace texmint::platform {
namespace {

namespace fs = std::filesystem;

class FilesWin : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_win::test_folder(L"texmint files \u00e9");
        fs::remove_all(root_);
        fs::create_directories(root_ / L"sub");
        write(root_ / L"paint.png", "0123456789");
        write(root_ / L"\u6f22 \U0001F600.tga", "x");
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path root_;
};

TEST_F(FilesWin, FactsOfFilesAndFolders) {
    const auto file = file_facts(root_ / L"paint.png");
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->is_folder);
    EXPECT_EQ(file->size, 10u);
    const auto folder = file_facts(root_ / L"sub");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->is_folder);
    EXPECT_EQ(folder->size, 0u);
    EXPECT_FALSE(file_facts(root_ / L"missing.png"));
    EXPECT_FALSE(file_facts(fs::path()));
}

// One file reached through other spellings: either slash, other letter case, a
// trailing separator on a folder, "." components.
TEST_F(FilesWin, SameIdentityWhateverTheSpelling) {
    const std::string root = *path_text(root_);
    const auto file = file_facts(root_ / L"paint.png")->identity;
    for (const std::string& other :
         {root + "/paint.png", ascii_lower(root) + "\\PAINT.PNG", root + "\\.\\paint.png"}) {
        const auto facts = file_facts(path_from_text(other));
        ASSERT_TRUE(facts) << other;
        EXPECT_EQ(facts->identity, file) << other;
    }
    const auto folder = file_facts(root_ / L"sub")->identity;
    EXPECT_EQ(file_facts(path_from_text(root + "\\sub\\"))->identity, folder);
    EXPECT_EQ(file_facts(path_from_text(root + "/SUB//"))->identity, folder);
    EXPECT_NE(folder, file);
}

// "CON", "NUL" and friends open devices in any folder; they are not textures.
TEST_F(FilesWin, DeviceNamesAreNotFiles) {
    for (const wchar_t* name : {L"con.png", L"NUL", L"nul.dds", L"aux.tga"}) {
        EXPECT_FALSE(file_facts(root_ / name)) << name;
        EXPECT_FALSE(InputFile::open(root_ / name)) << name;
    }
}

TEST_F(FilesWin, ListsEveryEntryWithItsKind) {
    const auto entries = list_folder(root_);
    ASSERT_TRUE(entries);
    std::vector<std::pair<std::wstring, EntryKind>> seen;
    for (const auto& entry : *entries) seen.emplace_back(entry.name, entry.kind);
    std::sort(seen.begin(), seen.end());
    const std::vector<std::pair<std::wstring, EntryKind>> expected = {
        {L"paint.png", EntryKind::kFile},
        {L"sub", EntryKind::kFolder},
        {L"\u6f22 \U0001F600.tga", EntryKind::kFile},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(list_folder(root_ / L"sub")->empty());
    EXPECT_TRUE(list_folder(path_from_text(*path_text(root_) + "/sub/")));
    EXPECT_FALSE(list_folder(root_ / L"paint.png"));
    EXPECT_FALSE(list_folder(root_ / L"missing"));
}

TEST_F(FilesWin, ReadsSkipsAndSizesAFile) {
    auto file = InputFile::open(root_ / L"paint.png");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 10u);
    std::array<std::uint8_t, 3> head{};
    EXPECT_EQ(file->read(head), 3u);
    EXPECT_EQ(head[0], '0');
    EXPECT_TRUE(file->skip(4));
    std::array<std::uint8_t, 8> rest{};
    EXPECT_EQ(file->read(rest), 3u);  // only three bytes are left
    EXPECT_EQ(rest[0], '7');
    EXPECT_FALSE(InputFile::open(root_ / L"sub"));
    EXPECT_FALSE(InputFile::open(root_ / L"missing.png"));
}

// A file stays readable while another program holds it open for writing.
TEST_F(FilesWin, ReadsAFileThatIsOpenElsewhere) {
    const fs::path path = root_ / L"paint.png";
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(file_facts(path));
    EXPECT_TRUE(InputFile::open(path));
    CloseHandle(writer);
}

}  // namespace
}  // namespace texmint::platform
