#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.h"

namespace texmint::platform {
namespace {

const std::filesystem::path kChild = TEXMINT_PROCESS_CHILD;

TEST(RunProcess, HandsEveryArgumentOverUnchanged) {
    const std::vector<std::string> arguments{"plain", "with space", "quote\"d",
                                             "$HOME", "*.png",      ""};
    const ProcessOutcome outcome =
        run_process(kChild, {"echo", arguments[0], arguments[1], arguments[2], arguments[3],
                             arguments[4], arguments[5]});
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.out, "plain\nwith space\nquote\"d\n$HOME\n*.png\n\n");
    EXPECT_EQ(outcome.err, "");
}

TEST(RunProcess, ReportsTheExitCode) {
    for (const int code : {0, 1, 3, 255}) {
        const ProcessOutcome outcome = run_process(kChild, {"exit", std::to_string(code)});
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.exit_code, code);
    }
}

TEST(RunProcess, StandardInputIsEmpty) {
    const ProcessOutcome outcome = run_process(kChild, {"stdin"});
    EXPECT_EQ(outcome.out, "0\n");
}

TEST(RunProcess, DrainsTenMegabytesOnBothStreams) {
    const std::size_t bytes = 10 * 1000 * 1000;
    const ProcessOutcome outcome = run_process(kChild, {"flood", std::to_string(bytes)});
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.out.size(), bytes);
    EXPECT_EQ(outcome.err.size(), bytes);
}

TEST(RunProcess, AProgramThatCannotStartIsNotStarted) {
    testing::TempFolder temp;
    const auto not_executable = testing::write_file(temp / "texconv", "#!/bin/sh\nexit 0\n");
    ::chmod(not_executable.c_str(), 0644);
    std::filesystem::create_directory(temp / "folder");

    for (const auto& program : {temp / "missing", not_executable, temp / "folder"}) {
        const ProcessOutcome outcome = run_process(program, {});
        EXPECT_FALSE(outcome.started) << program;
        EXPECT_EQ(outcome.exit_code, -1) << program;
    }
}

TEST(RunProcess, IsNotLookedUpOnTheSearchPath) {
    const ProcessOutcome outcome = run_process("sh", {"-c", "exit 0"});
    EXPECT_FALSE(outcome.started);
}

}  // namespace
}  // namespace texmint::platform
