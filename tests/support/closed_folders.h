// Folders and files the running test cannot read (POSIX). Permissions alone do not stop root,
// which the CI runs as: while a ClosedAccess lives, the calling thread drops the two
// capabilities that let root past them (reading any file, searching any folder), so that mode
// 000 means what it means for every other user. Threads started meanwhile inherit that. The
// capabilities come back when it ends.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace texmint::testing {

class ClosedAccess {
  public:
    ClosedAccess() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        constexpr unsigned kMask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        dropped[0].effective &= ~kMask;
        restore_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ClosedAccess(const ClosedAccess&) = delete;
    ClosedAccess& operator=(const ClosedAccess&) = delete;
    ~ClosedAccess() {
        if (restore_) ::syscall(SYS_capset, &header_, saved_);
    }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool restore_ = false;
};

// A program started by root gets the capabilities back whatever its parent dropped: run under
// it, `program` and `arguments` become setpriv's command line, which starts `program` without
// them. For any other user they stay as they are.
struct ClosedAccessCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};
inline ClosedAccessCommand closed_access_command(const std::filesystem::path& program,
                                                 std::vector<std::string> arguments) {
    if (::geteuid() != 0) return {program, std::move(arguments)};
    std::vector<std::string> words = {"--bounding-set=-dac_override,-dac_read_search", "--",
                                      program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return {"/usr/bin/setpriv", std::move(words)};
}

// Closes `path` to everyone (mode 000) until it ends, then opens it to its owner again.
class ClosedPath {
  public:
    explicit ClosedPath(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::permissions(path_, std::filesystem::perms::none);
    }
    ClosedPath(const ClosedPath&) = delete;
    ClosedPath& operator=(const ClosedPath&) = delete;
    ~ClosedPath() { std::filesystem::permissions(path_, std::filesystem::perms::owner_all); }

  private:
    std::filesystem::path path_;
};

}  // namespace texmint::testing
