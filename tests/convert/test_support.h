// Shared by the conversion and preview suites: a private temporary tree per test (with
// TMPDIR pointed into it, so no test sees the user's real temporary folder), small file
// helpers, and fake engines written as shell scripts.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

inline void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Writes an executable shell script.
inline void write_script(const fs::path& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// The names of the entries of `folder`, sorted; empty when it does not exist.
inline std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
