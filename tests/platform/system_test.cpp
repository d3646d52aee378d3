#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/moves.h"
#include "support/files.h"
#include "support/small_volume.h"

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

// Sets environment variables for one test and puts them back afterwards.
class Environment {
  public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        put(name, value);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) put(it->first, it->second);
    }

  private:
    static void put(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PrivateFolderPlaces, TheUsersOwnWhereTheTemporaryDirectoryIsShared) {
    TempFolder temp;
    const std::string uid = std::to_string(::geteuid());
    const auto folder = [&](const std::string& name, mode_t mode) {
        std::filesystem::create_directories(temp / name);
        ::chmod((temp / name).c_str(), mode);
        return (temp / name).string();
    };
    const std::string own = folder("own", 0700), sticky = folder("sticky", 01777),
                      group = folder("group", 0770), runtime = folder("runtime", 0700),
                      open_runtime = folder("open-runtime", 0777), home = folder("home", 0755);
    folder("home/.cache", 0700);
    struct Case {
        std::string what;
        std::string tmpdir;
        std::optional<std::string> runtime;
        std::optional<std::string> cache_home;
        std::vector<std::string> places;
    };
    const Case cases[] = {
        {"a private temporary directory", own, runtime, {}, {own + "/Name"}},
        {"a sticky shared one",
         sticky,
         runtime,
         {},
         {sticky + "/Name-" + uid, runtime + "/Name", home + "/.cache/Name"}},
        {"a group-writable one", group, {}, {}, {group + "/Name-" + uid, home + "/.cache/Name"}},
        {"a runtime folder open to others is passed over",
         sticky,
         open_runtime,
         {},
         {sticky + "/Name-" + uid, home + "/.cache/Name"}},
        {"a relative runtime folder is passed over",
         sticky,
         "runtime",
         runtime,
         {sticky + "/Name-" + uid, runtime + "/Name"}},
    };
    for (const Case& c : cases) {
        Environment environment;
        environment.set("TMPDIR", c.tmpdir);
        environment.set("XDG_RUNTIME_DIR", c.runtime);
        environment.set("XDG_CACHE_HOME", c.cache_home);
        environment.set("HOME", home);
        const auto places = private_folder_places("Name");
        ASSERT_TRUE(places) << c.what << ": " << places.error();
        std::vector<std::string> texts;
        for (const auto& place : *places) texts.push_back(place.string());
        EXPECT_EQ(texts, c.places) << c.what;
    }
}

TEST(PrivateFolderPlaces, AnotherUsersRuntimeFolderIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    TempFolder temp;
    std::filesystem::create_directories(temp / "sticky");
    ::chmod((temp / "sticky").c_str(), 01777);
    std::filesystem::create_directories(temp / "theirs");
    ::chmod((temp / "theirs").c_str(), 0700);
    ASSERT_EQ(::chown((temp / "theirs").c_str(), 65534, 65534), 0);
    Environment environment;
    environment.set("TMPDIR", (temp / "sticky").string());
    environment.set("XDG_RUNTIME_DIR", (temp / "theirs").string());
    environment.set("XDG_CACHE_HOME", std::nullopt);
    environment.set("HOME", (temp / "theirs").string());
    const auto places = private_folder_places("Name");
    ASSERT_TRUE(places);
    EXPECT_EQ(*places, std::vector<std::filesystem::path>{temp / "sticky" / "Name-0"});
}

TEST(MoveFile, ACopyOntoAFullVolumeSaysSoAndLeavesNoPart) {
    TempFolder temp;
    const testing::SmallVolume volume(temp / "small", 64 * 1024);
    if (!volume.failure().empty()) GTEST_SKIP() << volume.failure();
    write_file(temp / "big.dds", std::string(200 * 1024, 'x'));
    const std::error_code error =
        move_file(temp / "big.dds", temp / "small" / "paint.dds", MoveMode::kReplace);
    EXPECT_EQ(error, std::errc::no_space_on_device) << error.message();
    EXPECT_TRUE(is_disk_full(error));
    EXPECT_TRUE(testing::entries_of(temp / "small").empty());
    EXPECT_TRUE(std::filesystem::exists(temp / "big.dds"));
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
