// Locating the engine, and judging, capping and cancelling engine runs.
#include "runner/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "runner/work_folders.h"
#include "support/tree.h"

namespace texmint::runner {
namespace {

namespace fs = std::filesystem;
using testing::TempTreeTest;
using testing::write_file;
using testing::write_script;

class LocateEngine : public TempTreeTest {};

TEST_F(LocateEngine, FindsTheEngineBesideTheExecutable) {
    write_file(root() / "app" / "texconv", "");
    Result<fs::path> engine = locate_engine_beside(root() / "app" / "quillmoor-texmint");
    ASSERT_TRUE(engine.ok()) << engine.error();
    EXPECT_EQ(*engine, root() / "app" / "texconv");
}

TEST_F(LocateEngine, MissingEngineHasThePlatformsMessage) {
    fs::create_directories(root() / "app");
    Result<fs::path> linux_engine = locate_engine_beside(root() / "app" / "quillmoor-texmint");
    ASSERT_FALSE(linux_engine.ok());
    EXPECT_EQ(linux_engine.error(),
              "DDS engine missing. Keep texconv in the same folder as quillmoor-texmint");

    write_file(root() / "app" / "texconv", "");  // the other platform's name is not enough
    Result<fs::path> windows_engine =
        locate_engine_beside(root() / "app" / "Quillmoor Texmint.exe", kWindowsEngine);
    ASSERT_FALSE(windows_engine.ok());
    EXPECT_EQ(windows_engine.error(),
              "DDS engine missing. Keep texconv.exe in the same folder as Quillmoor Texmint.exe");
    EXPECT_FALSE(fs::exists(temp_root()));
}

TEST_F(LocateEngine, AFolderNamedLikeTheEnginePasses) {
    fs::create_directories(root() / "app" / "texconv");
    Result<fs::path> engine = locate_engine_beside(root() / "app" / "quillmoor-texmint");
    ASSERT_TRUE(engine.ok());
    EXPECT_FALSE(run_engine(*engine, {}).ok);
}

TEST_F(LocateEngine, ALinkToTheEnginePassesAndADanglingOneDoesNot) {
    fs::create_directories(root() / "app");
    fs::create_symlink(root() / "elsewhere", root() / "app" / "texconv");
    EXPECT_FALSE(locate_engine_beside(root() / "app" / "quillmoor-texmint").ok());
    write_file(root() / "elsewhere", "");
    EXPECT_TRUE(locate_engine_beside(root() / "app" / "quillmoor-texmint").ok());
}

TEST_F(LocateEngine, TheSearchPathAndCurrentFolderAreNotLooked) {
    write_file(root() / "cwd" / "texconv", "");
    fs::create_directories(root() / "app");
    fs::path saved = fs::current_path();
    fs::current_path(root() / "cwd");
    Result<fs::path> engine = locate_engine_beside(root() / "app" / "quillmoor-texmint");
    fs::current_path(saved);
    EXPECT_FALSE(engine.ok());
}

TEST(LocateEngineErrors, ExecutableFailuresAreWorded) {
    Result<fs::path> no_exe = locate_engine_beside(make_error("No such file or directory"));
    ASSERT_FALSE(no_exe.ok());
    EXPECT_EQ(no_exe.error(), "Could not locate Texmint: No such file or directory");

    Result<fs::path> no_folder = locate_engine_beside(fs::path("quillmoor-texmint"));
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(no_folder.error(), "Could not locate the Texmint folder");
}

// Only an engine whose --version names all three mipmap options is given them.
TEST(EngineVersion, TellsThisProgramsEngineByItsSecondLine) {
    const std::pair<std::string_view, bool> cases[] = {
        {"texconv 1.2.0 (Quillmoor Texmint)\n"
         "Quillmoor Texmint engine options: -srgb -nmap-mips -keepcoverage\n",
         true},
        {"texconv\r\nQuillmoor Texmint engine options: -keepcoverage -srgb -nmap-mips -x\r\n",
         true},
        {"texconv\nQuillmoor Texmint engine options: -srgb -keepcoverage\n", false},
        {"texconv\nQuillmoor Texmint engine options: -srgbx -nmap-mips -keepcoverage\n", false},
        {"Microsoft (R) DirectX Texture Converter\nUsage: texconv <options> <files>\n", false},
        {"", false},
    };
    for (const auto& [version, ours] : cases) {
        EXPECT_EQ(version_names_mip_options(version), ours) << version;
    }
}

TEST(WorkKey, DependsOnSourceAndTimeAndIsBareLowerHex) {
    const std::regex hex("[0-9a-f]{1,16}");
    std::string a = work_key("C:\\mods\\paint.png", 1000);
    EXPECT_TRUE(std::regex_match(a, hex)) << a;
    EXPECT_NE(a, work_key("C:\\mods\\paint.png", 1100));
    EXPECT_NE(a, work_key("C:\\mods\\Paint.png", 1000));
    EXPECT_EQ(a, work_key("C:\\mods\\paint.png", 1000));
    EXPECT_NE(a.front(), '0');
}

class RunEngine : public TempTreeTest {};

TEST_F(RunEngine, OutcomeIsExitCodeZero) {
    struct Case {
        std::string body;
        bool outcome;
    };
    const Case cases[] = {
        {"exit 0\n", true},
        {"exit 1\n", false},
        {"echo > \"$1/out.dds\"; exit 1\n", false},  // wrote a file but failed
        {"exit 255\n", false},
        {"kill -9 $$\n", false},
    };
    for (const Case& c : cases) {
        write_script(root() / "engine", c.body);
        EXPECT_EQ(run_engine(root() / "engine", {root().string()}).ok, c.outcome) << c.body;
    }
}

TEST_F(RunEngine, ArgumentsArriveOneByOneUnchanged) {
    write_script(root() / "engine", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                        (root() / "args").string() + "\"\n");
    std::vector<std::string> arguments = {
        "-o", "/a folder/with spaces", "it's \"quoted\"", "$HOME", "*.png", ""};
    ASSERT_TRUE(run_engine(root() / "engine", arguments).ok);
    EXPECT_EQ(testing::read_lines(root() / "args"), arguments);
}

TEST_F(RunEngine, MuchOutputOnBothStreamsStillRunsToTheEnd) {
    write_script(root() / "engine",
                 "head -c 8000000 /dev/zero; head -c 8000000 /dev/zero >&2; "
                 "touch \"" +
                     (root() / "done").string() + "\"\n");
    EXPECT_TRUE(run_engine(root() / "engine", {}).ok);
    EXPECT_TRUE(fs::exists(root() / "done"));
}

TEST_F(RunEngine, AnEngineThatCannotStartFails) {
    EXPECT_FALSE(run_engine(root() / "absent", {}).ok);
    write_file(root() / "not-executable", "#!/bin/sh\nexit 0\n");
    EXPECT_FALSE(run_engine(root() / "not-executable", {}).ok);
}

TEST_F(RunEngine, AFailedRunSaysWhatTheEngineSaid) {
    struct Case {
        std::string body;
        std::string problem;
    };
    const Case cases[] = {
        {"echo 'reading x' ; echo 'texconv: error: /m/x.png: not a PNG' >&2; exit 1\n",
         "/m/x.png: not a PNG"},
        {"echo 'first' >&2; echo 'last words' >&2; exit 3\n", "last words"},
        {"exit 4\n", "it ended with exit code 4"},
    };
    for (const Case& c : cases) {
        write_script(root() / "engine", c.body);
        const EngineRun run = run_engine(root() / "engine", {});
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.problem, c.problem) << c.body;
    }
}

TEST_F(RunEngine, TheThreadCapReachesTheEngineOnlyWhenSet) {
    const fs::path seen = root() / "seen";
    write_script(root() / "engine",
                 "printf '%s' \"${TEXCONV_THREADS-unset}\" > '" + seen.string() + "'\n");
    ASSERT_TRUE(run_engine(root() / "engine", {}, {nullptr, 3}).ok);
    EXPECT_EQ(testing::read_file(seen), "3");
    ::setenv("TEXCONV_THREADS", "9", 1);
    ASSERT_TRUE(run_engine(root() / "engine", {}, {nullptr, 0}).ok);
    EXPECT_EQ(testing::read_file(seen), "9");  // the user's own setting passes through
    ASSERT_TRUE(run_engine(root() / "engine", {}, {nullptr, 2}).ok);
    EXPECT_EQ(testing::read_file(seen), "2");
    ::unsetenv("TEXCONV_THREADS");
}

TEST_F(RunEngine, ACancelledRunEndsTheEngineAtOnce) {
    const fs::path pid_file = root() / "pid";
    write_script(root() / "engine", "echo $$ > '" + pid_file.string() + "'; exec sleep 30\n");
    platform::CancelSource cancel;
    std::thread stopper([&] {
        while (!fs::exists(pid_file) || testing::read_file(pid_file).empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cancel.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const EngineRun run = run_engine(root() / "engine", {}, {&cancel, 0});
    stopper.join();
    EXPECT_TRUE(run.cancelled);
    EXPECT_FALSE(run.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    const pid_t pid = std::stoi(testing::read_file(pid_file));
    EXPECT_NE(::kill(pid, 0), 0) << "the engine still runs";

    // Once raised, no further run starts.
    const EngineRun later = run_engine(root() / "engine", {}, {&cancel, 0});
    EXPECT_TRUE(later.cancelled);
}

TEST(EngineSourceArgument, RelativePathsBecomeAbsoluteSoNoneReadsAsAnOption) {
    EXPECT_EQ(engine_source_argument("/mods/-o.png"), "/mods/-o.png");
    const std::string relative = engine_source_argument("-o.png");
    EXPECT_EQ(relative, (fs::current_path() / "-o.png").string());
    EXPECT_EQ(relative.front(), '/');
}

}  // namespace
}  // namespace texmint::runner
