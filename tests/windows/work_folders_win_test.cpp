// Lock files and work folders on Windows: a lock file is held open without sharing and is
// deleted when its handle closes; work folders nobody holds (their lock file gone with their
// process, or never made) are removed by the next run, with the temporaries they noted.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/lock_file.h"
#include "platform/system.h"
#include "runner/work_folders.h"
#include "test_folder_win.h"

namespace texmint::runner {
namespace {

namespace fs = std::filesystem;
using platform::LockFile;
using platform::LockProbe;

// Parent folders are made first, so a test can name a file in a folder that does not exist yet.
// The stream is a temporary and closes at the end of its statement, so no handle stays open to
// make the file look held.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class WorkFoldersWin : public ::testing::Test {
  protected:
    // Leftovers of an unfinished earlier run are cleared first, and TMP is redirected before a
    // test body runs, so work folders land under root_.
    void SetUp() override {
        root_ = testing_win::test_folder(L"texmint work \u00e9");
        fs::remove_all(root_);
        fs::create_directories(root_ / L"tmp");
        // Asked with no buffer, the call returns the size including the terminator; the second
        // call returns the length without it. For a four-character value that is 5, then 4, so the
        // second resize trims the null.
        const DWORD size = GetEnvironmentVariableW(L"TMP", nullptr, 0);
        if (size > 0) {
            saved_tmp_.resize(size);
            saved_tmp_.resize(GetEnvironmentVariableW(L"TMP", saved_tmp_.data(), size));
        }
        SetEnvironmentVariableW(L"TMP", (root_ / L"tmp").c_str());
    }
    // An empty saved_tmp_ means TMP had no value to restore, and passing nullptr removes the
    // variable. The error code overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        SetEnvironmentVariableW(L"TMP", saved_tmp_.empty() ? nullptr : saved_tmp_.c_str());
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path work_root() const { return root_ / L"tmp" / L"QuillmoorTexmint" / L"convert"; }

    fs::path root_;
    std::wstring saved_tmp_;
};

TEST_F(WorkFoldersWin, ThePrivateRootIsInTheUsersOwnTemporaryDirectory) {
    const auto places = platform::private_folder_places(kTempRootName);
    ASSERT_TRUE(places.ok()) << places.error();
    // Comparing whole vectors also pins the count: one place is offered, with no fallback beside
    // it.
    EXPECT_EQ(*places, std::vector<fs::path>{root_ / L"tmp" / L"QuillmoorTexmint"});
    const Result<fs::path> chosen = private_temp_root();
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    EXPECT_EQ(*chosen, root_ / L"tmp" / L"QuillmoorTexmint");
}

TEST_F(WorkFoldersWin, ALockFileIsHeldWithoutSharingAndGoesWithItsHandle) {
    const fs::path file = root_ / L"texmint.lock";
    std::error_code error;
    std::optional<LockFile> held = LockFile::create(file, error);
    ASSERT_TRUE(held) << error.message();
    EXPECT_FALSE(LockFile::create(file, error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(LockFile::take_abandoned(file).probe, LockProbe::kHeld);
    held.reset();
    EXPECT_FALSE(fs::exists(file)) << "deleted as its handle closed";
    EXPECT_EQ(LockFile::take_abandoned(file).probe, LockProbe::kMissing);

    write_file(file, "");  // a lock file nobody holds
    platform::TakenLock taken = LockFile::take_abandoned(file);
    ASSERT_EQ(taken.probe, LockProbe::kTaken);
    // The lock just taken is itself held without sharing, so a second attempt meets kHeld until
    // taken.lock is reset.
    EXPECT_EQ(LockFile::take_abandoned(file).probe, LockProbe::kHeld);
    taken.lock.reset();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(WorkFoldersWin, AbandonedFoldersGoWithTheirTemporariesAndLiveOnesStay) {
    Result<WorkFolder> live = create_work_folder("C:\\mods\\paint.png");
    ASSERT_TRUE(live.ok()) << live.error();
    EXPECT_EQ(live->path().parent_path(), work_root());
    // A run that died: its lock file went with it, its temporary beside an output stayed.
    const fs::path outputs = root_ / L"mods" / L"DDS Output";
    write_file(outputs / L".tm-1f.part", "half a DDS");
    write_file(outputs / L"paint.dds", "a finished DDS");
    const fs::path dead = work_root() / L"2e";
    write_file(dead / L"paint.dds", "x");
    {
        // The inner braces close the journal before the next run has to read it and delete its
        // folder.
        std::ofstream journal(dead / L"temporaries", std::ios::binary);
        for (const fs::path& noted : {outputs / L".tm-1f.part", outputs / L"paint.dds"}) {
            const std::wstring& units = noted.native();
            // Paths are stored as UTF-16 units with their terminator, hence size() + 1: a 10-unit
            // path takes 22 bytes.
            journal.write(reinterpret_cast<const char*>(units.c_str()),
                          static_cast<std::streamsize>((units.size() + 1) * sizeof(wchar_t)));
        }
    }
    write_file(work_root() / L"3d" / L"texmint.lock", "");  // a lock nobody holds

    // Creating a second work folder triggers the clean-up, while live is still in scope and
    // holding its lock.
    Result<WorkFolder> next = create_work_folder("C:\\mods\\body.png");
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(work_root() / L"3d"));
    EXPECT_TRUE(fs::exists(live->path()));
    EXPECT_FALSE(fs::exists(outputs / L".tm-1f.part"));
    EXPECT_TRUE(fs::exists(outputs / L"paint.dds")) << "only a temporary's name is removed";

    // The path is copied first because the assignment below destroys the WorkFolder that live
    // holds.
    const fs::path gone = live->path();
    live = make_error("done");  // the work folder goes with its object
    EXPECT_FALSE(fs::exists(gone));
}

}  // namespace
}  // namespace texmint::runner
