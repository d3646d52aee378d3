// Moves on POSIX systems: rename(2) replaces in one step; renameat2 with RENAME_NOREPLACE
// (or, where a file system lacks it, link and unlink) refuses a taken name in one step.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/moves.h"
#include "platform/moves_internal.h"

namespace texmint::platform {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

std::error_code rename_replacing(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    return last_error();
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return last_error();
#endif
    // A file system without the flag: a hard link is made only where no name is.
    if (::link(from.c_str(), to.c_str()) != 0) return last_error();
    ::unlink(from.c_str());
    return {};
}

}  // namespace

std::error_code move_once(const fs::path& from, const fs::path& to, MoveMode mode) {
    return mode == MoveMode::kReplace ? rename_replacing(from, to) : rename_no_replace(from, to);
}

void remove_quietly(const fs::path& file) {
    ::unlink(file.c_str());
}

}  // namespace texmint::platform
