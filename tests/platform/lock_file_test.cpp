// Lock files: one holder at a time, within one process as between processes; a lock whose
// holder has gone can be taken; a missing file is told apart.
#include "platform/lock_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"

namespace texmint::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// What take_abandoned finds at `file` when another process asks.
LockProbe probe_from_another_process(const fs::path& file) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(static_cast<int>(LockFile::take_abandoned(file).probe));
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<LockProbe>(WEXITSTATUS(status));
}

TEST(LockFile, OneHolderAtATime) {
    TempFolder temp;
    const fs::path file = temp / "texmint.lock";
    std::error_code error;
    std::optional<LockFile> held = LockFile::create(file, error);
    ASSERT_TRUE(held) << error.message();
    EXPECT_TRUE(held->is_at(file));

    EXPECT_FALSE(LockFile::create(file, error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(LockFile::take_abandoned(file).probe, LockProbe::kHeld);  // also in one process
    EXPECT_EQ(probe_from_another_process(file), LockProbe::kHeld);

    // Released, it is free for another process; this one never takes a lock file it made (a
    // network file system's flock may not tell this process's own locks apart).
    held.reset();
    EXPECT_EQ(LockFile::take_abandoned(file).probe, LockProbe::kHeld);
    EXPECT_EQ(probe_from_another_process(file), LockProbe::kTaken);

    testing::write_file(file, "4242 1");  // another run's, that ended
    TakenLock taken = LockFile::take_abandoned(file);
    ASSERT_EQ(taken.probe, LockProbe::kTaken);
    EXPECT_TRUE(taken.lock->is_at(file));
    EXPECT_EQ(probe_from_another_process(file), LockProbe::kHeld);

    fs::remove(file);
    EXPECT_FALSE(taken.lock->is_at(file)) << "removed meanwhile";
    EXPECT_EQ(LockFile::take_abandoned(file).probe, LockProbe::kMissing);
}

TEST(LockFile, AKilledHoldersLockCanBeTakenAndALiveOnesCannot) {
    TempFolder temp;
    const fs::path file = temp / "texmint.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::error_code error;
        std::optional<LockFile> held = LockFile::create(file, error);
        (void)!::write(ready[1], held ? "y" : "n", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(byte, 'y');
    EXPECT_EQ(LockFile::take_abandoned(file).probe, LockProbe::kHeld);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(LockFile::take_abandoned(file).probe, LockProbe::kTaken);
}

}  // namespace
}  // namespace texmint::platform
