// System facts on Windows: the executable, the temporary directory, error wording,
// the clock and private folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/system.h"
#include "platform/text.h"
#include "test_folder_win.h"

namespace texmint::platform {
namespace {

namespace fs = std::filesystem;

TEST(ExecutablePath, IsThisTestProgram) {
    const auto path = executable_path();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_TRUE(path->is_absolute());
    // Windows file names ignore case, so the name is lowered before it is compared.
    EXPECT_EQ(ascii_lower(*path_text(path->filename())), "texmint_platform_win_tests.exe");
    EXPECT_TRUE(fs::is_regular_file(*path));
}

TEST(TempDirectory, IsAnExistingFolderThatJoinsCleanly) {
    const auto folder = temp_directory();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_TRUE(fs::is_directory(*folder));
    const std::string joined = *path_text(*folder / L"QuillmoorTexmint");
    // Joining with / adds no separator after one that is already there, so a doubled backslash
    // could only come from the folder text itself.
    EXPECT_EQ(joined.find("\\\\"), std::string::npos) << joined;
    // 17 is the backslash plus the 16 letters of the name.
    EXPECT_EQ(joined.substr(joined.size() - 17), "\\QuillmoorTexmint");
}

TEST(Describe, GivesTheSystemsWordsOnOneLine) {
    // The system category takes Windows error codes, so the constant from windows.h can be used
    // directly.
    const std::error_code not_found(ERROR_FILE_NOT_FOUND, std::system_category());
    const std::string text = describe(not_found);
    EXPECT_FALSE(text.empty());
    // Windows message texts commonly end in a line break, which must not reach a caller that puts
    // the text inside a sentence.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    // A second code must give other words, so one fixed text for every error would fail.
    EXPECT_NE(text, describe(std::error_code(ERROR_ACCESS_DENIED, std::system_category())));
    // This code belongs to the generic category, not the system one, and must still get a text.
    EXPECT_FALSE(describe(std::make_error_code(std::errc::no_such_file_or_directory)).empty());
}

TEST(WallClock, CountsHundredsOfNanosecondsSince1970) {
    const auto ns = wall_clock_ns();
    EXPECT_EQ(ns % 100, 0u);
    // The reference counts from 1970. A value still counted from 1601, as Windows file times are,
    // would be off by centuries and fail below.
    const auto reference = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    // The difference is taken as a signed number because either clock reading may be the larger
    // one.
    const long long difference = static_cast<long long>(ns) - reference;
    // One minute of slack covers a slow machine between the two readings.
    EXPECT_LT(std::abs(difference), 60LL * 1000 * 1000 * 1000);
}

// SetUp only clears the path and does not create it, so each test starts without a root folder and
// makes what it needs itself. Both ends remove the tree, which also covers leftovers of an aborted
// run.
class PrivateFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_win::test_folder(L"texmint private \u00e9");
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(PrivateFolder, CreatesMissingParentsAndAcceptsAnExistingFolder) {
    const fs::path folder = root_ / L"QuillmoorTexmint" / L"convert" / L"1f2e";
    ASSERT_TRUE(ensure_private_folder(folder).ok());
    EXPECT_TRUE(fs::is_directory(folder));
    // The second call finds the folder made by the first and must succeed as well.
    EXPECT_TRUE(ensure_private_folder(folder).ok());
}

TEST_F(PrivateFolder, RefusesAFileInItsPlace) {
    fs::create_directories(root_);
    const fs::path file = root_ / L"taken";
    // CREATE_NEW leaves an empty file. Closing the handle at once means the refusal below cannot
    // come from a file still held open without sharing.
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    const auto status = ensure_private_folder(file);
    ASSERT_FALSE(status.ok());
    EXPECT_FALSE(status.error().empty());
    // A file in the middle of the path must be refused too, not only one at its end.
    EXPECT_FALSE(ensure_private_folder(file / L"below").ok());
}

TEST_F(PrivateFolder, RefusesALinkToAnotherFolder) {
    fs::create_directories(root_ / L"elsewhere");
    const fs::path link = root_ / L"link";
    // Making a link can need a privilege the account lacks, so the test looks at the result on
    // disk instead of the return value.
    CreateSymbolicLinkW(link.c_str(), (root_ / L"elsewhere").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    // The attributes are those of the link itself, not of its target, so the reparse-point bit
    // tells whether a real link was made.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Wine reports success without making the link.
        GTEST_SKIP() << "this system cannot make a folder link here";
    }
    // The target is an ordinary folder that exists, so the refusal has to come from the link.
    EXPECT_FALSE(ensure_private_folder(link).ok());
}

}  // namespace
}  // namespace texmint::platform
