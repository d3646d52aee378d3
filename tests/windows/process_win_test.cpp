// Running a real child program (texmint_test_child.exe, built beside the tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/system.h"
#include "platform/text.h"
#include "test_folder_win.h"

namespace texmint::platform {
namespace {

namespace fs = std::filesystem;

// The path is built from the folder of the running test program, so the current directory plays no
// part in finding the child.
fs::path child_program() {
    return executable_path()->parent_path() / L"texmint_test_child.exe";
}

// Each zero byte ends one part, so "a\0\0" gives {"a", ""} and empty arguments survive. Bytes
// after the last zero are dropped, so output without its final zero loses its last argument and
// fails the comparison.
std::vector<std::string> split_at_zero(const std::string& bytes) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : bytes) {
        if (c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

TEST(RunProcess, ChildReceivesEveryArgumentExactly) {
    // A Windows process gets one command line that the child splits again, so these texts aim at
    // the quoting. "C:\out dir\" needs quotes for its space, and its last backslash must then be
    // doubled or it would escape the closing quote. The %PATH% and a&b|c^d texts would change if a
    // command shell came between.
    const std::vector<std::string> texts = {"-f",
                                            "BC1_UNORM",
                                            "C:\\my mods\\car\\paint.png",
                                            "C:\\out dir\\",
                                            "C:\\plain\\",
                                            "say \"hi\"",
                                            "",
                                            "a\\\\\"b",
                                            "caf\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80",
                                            "%PATH%",
                                            "a&b|c^d",
                                            "x\\\\\\"};
    // The first word selects what the child does. It is not part of the expected output, which is
    // compared with `texts` alone.
    std::vector<std::string> arguments = {"args"};
    arguments.insert(arguments.end(), texts.begin(), texts.end());
    const auto outcome = run_process(child_program(), arguments);
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(split_at_zero(outcome.out), texts);
}

TEST(RunProcess, ReportsExitCodes) {
    for (const int code : {0, 1, 7, 255}) {
        const auto outcome = run_process(child_program(), {"exit", std::to_string(code)});
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.exit_code, code);
    }
}

TEST(RunProcess, DrainsBothStreamsOfAChattyChild) {
    constexpr long long kBytes = 3 * 1024 * 1024;  // far beyond any pipe buffer
    // A parent that read one stream to its end before touching the other could wait forever on a
    // child blocked by the other, full pipe.
    const auto outcome = run_process(child_program(), {"flood", std::to_string(kBytes)});
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.out.size(), kBytes);
    EXPECT_EQ(outcome.err.size(), kBytes);
}

TEST(RunProcess, StandardInputIsEmpty) {
    const auto outcome = run_process(child_program(), {"stdin"});
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.out, "0");
}

TEST(RunProcess, FilesThatCannotBeStartedAreReported) {
    const fs::path folder = executable_path()->parent_path();
    // One path does not exist; the other exists but is a folder. Both must give the same result:
    // not started, with -1 as the exit code.
    for (const fs::path& program : {folder / L"no such program.exe", folder}) {
        const auto outcome = run_process(program, {});
        EXPECT_FALSE(outcome.started) << path_text_lossy(program);
        EXPECT_EQ(outcome.exit_code, -1);
    }
}

TEST(RunProcess, ChildWritesFilesAndFailsWithItsOwnCode) {
    fs::path file = testing_win::test_folder(L"texmint child \u00e9");
    // += extends the last name instead of adding a component, so the file lies directly in the
    // temporary directory and needs no folder made first.
    file += L".txt";
    // A file left by an earlier run would satisfy the check below even if the child wrote nothing.
    // Removing a missing file is no error.
    fs::remove(file);
    const auto outcome = run_process(child_program(), {"touch", *path_text(file)});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(fs::exists(file));
    fs::remove(file);
}

// Runs from several threads at once each get their own output and all end.
TEST(RunProcess, ConcurrentRunsKeepTheirOutputApart) {
    // Each thread writes only its own element and the vector is not resized meanwhile, so no lock
    // is needed. The joins come before the first read.
    std::vector<std::string> outputs(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // `i` is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            outputs[i] = run_process(child_program(), {"args", std::to_string(i)}).out;
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // The zero that ends the child's argument is part of its output, so it is expected here
        // too.
        EXPECT_EQ(outputs[i], std::to_string(i) + '\0');
    }
}

}  // namespace
}  // namespace texmint::platform
