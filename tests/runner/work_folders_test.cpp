// Work folders: fresh, private and locked while their run lives; those of runs that died
// (killed, or the machine went down) removed by the next run, with the temporaries they left
// beside outputs; the private root of this user's own where the temporary directory is shared.
#include "runner/work_folders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "support/tree.h"

namespace texmint::runner {
namespace {

namespace fs = std::filesystem;
using testing::TempTreeTest;
using testing::write_file;

class WorkFolders : public TempTreeTest {
  protected:
    fs::path work_root() const { return temp_root() / "convert"; }
};

TEST_F(WorkFolders, AreFreshPrivateLockedAndGoWhenDone) {
    fs::path first_path;
    {
        Result<WorkFolder> first = create_work_folder("/mods/paint.png");
        Result<WorkFolder> second = create_work_folder("/mods/paint.png");
        ASSERT_TRUE(first.ok()) << first.error();
        ASSERT_TRUE(second.ok()) << second.error();
        first_path = first->path();
        EXPECT_NE(first->path(), second->path());
        EXPECT_EQ(first->path().parent_path(), work_root());
        EXPECT_TRUE(std::regex_match(first_path.filename().string(), std::regex("[0-9a-f]{1,16}")));
        EXPECT_TRUE(fs::exists(first_path / kLockName));
        for (const fs::path& folder : {temp_root(), work_root(), first_path}) {
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
                << folder;
        }
        // Each folder of this process is held, also against this process's own cleaning.
        remove_abandoned_work_folders(work_root());
        EXPECT_TRUE(fs::exists(first_path));
        EXPECT_TRUE(fs::exists(second->path()));
    }
    EXPECT_FALSE(fs::exists(first_path));
    EXPECT_TRUE(testing::entries_of(work_root()).empty());
}

TEST_F(WorkFolders, ALinkedOrOpenRootIsRefused) {
    fs::create_directories(root() / "attacker");
    fs::create_symlink(root() / "attacker", temp_root());
    Result<WorkFolder> linked = create_work_folder("/mods/paint.png");
    ASSERT_FALSE(linked.ok());
    EXPECT_EQ(linked.error().rfind("Could not create temporary folder: ", 0), 0u) << linked.error();
    EXPECT_TRUE(fs::is_empty(root() / "attacker"));

    fs::remove(temp_root());
    fs::create_directories(temp_root());
    fs::permissions(temp_root(), fs::perms::all);
    Result<WorkFolder> open = create_work_folder("/mods/paint.png");
    ASSERT_FALSE(open.ok());
    EXPECT_EQ(open.error().rfind("Could not create temporary folder: ", 0), 0u) << open.error();
}

TEST_F(WorkFolders, AnUnusableTempDirectoryIsReported) {
    write_file(root() / "tmp-file", "");
    ::setenv("TMPDIR", (root() / "tmp-file").c_str(), 1);
    Result<WorkFolder> folder = create_work_folder("/mods/paint.png");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().rfind("Could not create temporary folder: ", 0), 0u);
}

// A run in a child process that makes two work folders (each noting a temporary beside an
// output) and then waits until it is killed.
class LiveRun {
  public:
    explicit LiveRun(const fs::path& outputs) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            std::vector<WorkFolder> held;
            for (const char* name : {"a", "b"}) {
                Result<WorkFolder> work = create_work_folder(name);
                if (!work) ::_exit(1);
                const fs::path part = outputs / (std::string(".tm-") + name + ".part");
                work->note_temporary(part);
                write_file(part, "half a DDS");
                held.push_back(std::move(*work));
            }
            held.front().note_temporary(outputs / "paint.dds");  // not a temporary's name
            (void)!::write(ready[1], "x", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        started_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~LiveRun() { kill(); }
    bool started() const { return started_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool started_ = false;
};

TEST_F(WorkFolders, AKilledRunsFoldersGoWithTheirTemporariesAndALiveRunsStay) {
    const fs::path outputs = root() / "mods" / "DDS Output";
    fs::create_directories(outputs);
    write_file(outputs / "paint.dds", "a finished DDS");
    LiveRun run(outputs);
    ASSERT_TRUE(run.started());
    ASSERT_EQ(testing::entries_of(work_root()).size(), 2u);

    // Leftovers of a run that died before it made its lock, and an entry that is no folder.
    fs::create_directories(work_root() / "1f" / "sub");
    write_file(work_root() / "1f" / "sub" / "x.dds", "x");
    write_file(work_root() / "notes.txt", "not a work folder");

    Result<WorkFolder> mine = create_work_folder("/mods/paint.png");  // cleans as it starts
    ASSERT_TRUE(mine.ok()) << mine.error();
    EXPECT_EQ(testing::entries_of(work_root()).size(), 4u) << "the live run's two, mine, notes";
    EXPECT_FALSE(fs::exists(work_root() / "1f"));
    EXPECT_TRUE(fs::exists(work_root() / "notes.txt"));
    EXPECT_TRUE(fs::exists(outputs / ".tm-a.part"));

    run.kill();
    remove_abandoned_work_folders(work_root());
    EXPECT_EQ(testing::entries_of(work_root()),
              (std::vector<std::string>{mine->path().filename().string(), "notes.txt"}));
    EXPECT_EQ(testing::entries_of(outputs), std::vector<std::string>{"paint.dds"});
}

TEST_F(WorkFolders, AFullWorkVolumeIsSaidSoAndNamesTheFolder) {
    EXPECT_EQ(work_volume_full_message("/tmp/QuillmoorTexmint-1000/convert"),
              "No space left on device for the work folder: /tmp/QuillmoorTexmint-1000/convert");
    EXPECT_FALSE(has_no_room_for(root(), 1));
    EXPECT_TRUE(has_no_room_for(root(), std::uint64_t{1} << 62));
}

// The private root where the temporary directory is shared: the user's own, whoever else made
// a folder of the plain name or of the user's name.
class PrivateRoot : public TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        shared_ = root() / "shared";
        fs::create_directories(shared_);
        ::chmod(shared_.c_str(), 01777);
        runtime_ = root() / "runtime";
        fs::create_directories(runtime_);
        ::chmod(runtime_.c_str(), 0700);
        save("TMPDIR");
        save("XDG_RUNTIME_DIR");
        save("XDG_CACHE_HOME");
        save("HOME");
        ::setenv("TMPDIR", shared_.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::unsetenv("XDG_CACHE_HOME");
        ::setenv("HOME", (root() / "no-home").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        TempTreeTest::TearDown();
    }
    void save(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    fs::path own_name() const {
        return shared_ / ("QuillmoorTexmint-" + std::to_string(::geteuid()));
    }

    fs::path shared_, runtime_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PrivateRoot, InASharedTemporaryDirectoryCarriesTheUsersId) {
    fs::create_directories(shared_ / "QuillmoorTexmint");  // another program's, or user's
    ::chmod((shared_ / "QuillmoorTexmint").c_str(), 0777);
    Result<fs::path> root = private_temp_root();
    ASSERT_TRUE(root.ok()) << root.error();
    EXPECT_EQ(*root, own_name());
    Result<WorkFolder> work = create_work_folder("/mods/paint.png");
    ASSERT_TRUE(work.ok()) << work.error();
    EXPECT_EQ(work->path().parent_path(), own_name() / "convert");
}

TEST_F(PrivateRoot, ATakenNameGivesWayToTheRuntimeFolder) {
    struct Case {
        std::string what;
        void (*plant)(const fs::path& at, const fs::path& elsewhere);
        bool needs_root;
    };
    const Case cases[] = {
        {"a link",
         [](const fs::path& at, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, at);
         },
         false},
        {"a file", [](const fs::path& at, const fs::path&) { write_file(at, "x"); }, false},
        {"another user's folder",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0700);
             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;
        fs::create_directories(root() / "elsewhere");
        c.plant(own_name(), root() / "elsewhere");
        Result<fs::path> chosen = private_temp_root();
        ASSERT_TRUE(chosen.ok()) << c.what << ": " << chosen.error();
        EXPECT_EQ(*chosen, runtime_ / "QuillmoorTexmint") << c.what;
        EXPECT_TRUE(fs::is_empty(root() / "elsewhere")) << c.what;
        fs::remove(own_name());
        fs::remove_all(runtime_ / "QuillmoorTexmint");
    }
}

TEST_F(PrivateRoot, WithNoOtherPlaceTheTakenNamesReasonIsTold) {
    ::unsetenv("XDG_RUNTIME_DIR");
    write_file(own_name(), "x");
    Result<fs::path> chosen = private_temp_root();
    ASSERT_FALSE(chosen.ok());
    EXPECT_NE(chosen.error().find("is not a folder"), std::string::npos) << chosen.error();
}

}  // namespace
}  // namespace texmint::runner
