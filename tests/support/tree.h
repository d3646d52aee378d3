// A private temporary tree per test (with TMPDIR pointed into it, so no test sees the user's
// real temporary folder), and fake engines written as shell scripts (POSIX).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "support/files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace texmint::testing {

namespace fs = std::filesystem;

// Writes an executable shell script.
inline void write_script(const fs::path& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// A fake engine that behaves like the real one for the argument lists the program uses:
// it writes "<stem>.<type>" (type from -ft, upper-cased when `upper_ext`) into the -o
// folder, logs each call's arguments, one per line, after a "--" line, into `log`.
inline std::string fake_engine_body(const fs::path& log, const std::string& extra = "",
                                    bool upper_ext = false) {
    std::string ext_case = upper_ext ? "ext=$(echo \"$ext\" | tr a-z A-Z)\n" : "";
    return "log='" + log.string() +
           "'\n"
           "echo -- >> \"$log\"\n"
           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; done\n"
           "out=''; ext=''; prev=''; src=''\n"
           "for a in \"$@\"; do\n"
           "  [ \"$prev\" = -o ] && out=\"$a\"\n"
           "  [ \"$prev\" = -ft ] && ext=\"$a\"\n"
           "  prev=\"$a\"; src=\"$a\"\n"
           "done\n" +
           ext_case + "name=$(basename \"$src\"); stem=\"${name%.*}\"\n" + extra +
           "printf 'rendered %s' \"$src\" > \"$out/$stem.$ext\"\n"
           "exit 0\n";
}

// A temporary tree for one test; TMPDIR points at its "tmp" folder while the test runs.
class TempTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "texmint-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "tmp");
        if (const char* old = std::getenv("TMPDIR")) saved_tmpdir_ = old;
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }

    void TearDown() override {
        if (saved_tmpdir_) {
            ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    const fs::path& root() const { return root_; }
    fs::path temp_root() const { return root_ / "tmp" / "QuillmoorTexmint"; }

  private:
    fs::path root_;
    std::optional<std::string> saved_tmpdir_;
};

}  // namespace texmint::testing
