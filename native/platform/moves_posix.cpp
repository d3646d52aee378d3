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

std::error_code move_once(const fs::path& from, const fs::path& to, MoveMode mode) {
    return mode == MoveMode::kReplace ? rename_replacing(from, to) : rename_no_replace(from, to);
}

}  // namespace

std::error_code move_file(const fs::path& from, const fs::path& to, MoveMode mode) {
    if (from.native().find('\0') != std::string::npos ||
        to.native().find('\0') != std::string::npos) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::error_code error = move_once(from, to, mode);
    if (error != std::errc::cross_device_link) return error;
    fs::path temporary;
    if ((error = copy_beside(from, to, temporary))) return error;
    if ((error = move_once(temporary, to, mode))) {
        ::unlink(temporary.c_str());
        return error;
    }
    ::unlink(from.c_str());
    return {};
}

}  // namespace texmint::platform
