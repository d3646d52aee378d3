#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/files.h"

namespace texmint::platform {
namespace {

using testing::TempFolder;
using testing::write_file;

mode_t mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(PrivateFolder, CreatesMissingFoldersClosedToOthers) {
    TempFolder temp;
    const auto folder = temp / "QuillmoorTexmint/convert/abc";
    ASSERT_TRUE(ensure_private_folder(folder));
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(temp / "QuillmoorTexmint"), 0700u);
    EXPECT_TRUE(ensure_private_folder(folder)) << "an existing private folder passes";
}

TEST(PrivateFolder, RefusesWhatIsNotThisUsersClosedFolder) {
    TempFolder temp;
    std::filesystem::create_directory(temp / "open");
    ::chmod((temp / "open").c_str(), 0755);
    std::filesystem::create_directory(temp / "real");
    ::chmod((temp / "real").c_str(), 0700);
    std::filesystem::create_directory_symlink(temp / "real", temp / "link");
    write_file(temp / "file", "x");

    struct Case {
        std::string name;
        std::string says;
    };
    const Case cases[] = {
        {"open", "open to other users (mode 0755)"},
        {"link", "is a link"},
        {"file", "is not a folder"},
        {"file/below", "Not a directory"},
    };
    for (const Case& c : cases) {
        const Status status = ensure_private_folder(temp / c.name);
        ASSERT_FALSE(status) << c.name;
        EXPECT_NE(status.error().find(c.says), std::string::npos) << status.error();
    }
}

TEST(PrivateFolder, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    TempFolder temp;
    const auto folder = temp / "theirs";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    const Status status = ensure_private_folder(folder);
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().find("belongs to another user"), std::string::npos);
}

TEST(System, WallClockCountsNanosecondsInStepsOf100) {
    const unsigned __int128 now = wall_clock_ns();
    EXPECT_EQ(now % 100, 0u);
    const unsigned __int128 year_2020 =
        static_cast<unsigned __int128>(1577836800ULL) * 1000000000ULL;
    EXPECT_GT(now, year_2020);
}

TEST(System, KnowsItsExecutableAndTheTemporaryFolder) {
    const auto exe = executable_path();
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::exists(*exe));
    const auto temp = temp_directory();
    ASSERT_TRUE(temp);
    EXPECT_TRUE(std::filesystem::is_directory(*temp));
    EXPECT_FALSE(describe(std::make_error_code(std::errc::permission_denied)).empty());
}

}  // namespace
}  // namespace texmint::platform
