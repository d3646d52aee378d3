// Moves on POSIX systems: rename(2) replaces in one step; renameat2 with RENAME_NOREPLACE
// (or, where a file system lacks it, link and unlink) refuses a taken name in one step. The
// copy across volumes reads and writes itself, so that a full volume is told as such (the
// library's copy_file says "Input/output error" when the volume fills part way).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Copies everything from `in` to `out`, each write to its end.
std::error_code copy_bytes(int in, int out) {
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return last_error();
        if (got == 0) return {};
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(out, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return last_error();
            written += put;
        }
    }
}

}  // namespace

std::error_code copy_to_new_file(const fs::path& from, const fs::path& to) {
    const int in = open_retrying(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return last_error();
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        const std::error_code error = last_error();
        ::close(in);
        return error;
    }
    const int out =
        open_retrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        const std::error_code error = last_error();
        ::close(in);
        return error;
    }
    std::error_code error = copy_bytes(in, out);
    // A network file system may tell of a full volume only now.
    if (::close(out) != 0 && !error) error = last_error();
    ::close(in);
    if (error) ::unlink(to.c_str());
    return error;
}

std::error_code move_once(const fs::path& from, const fs::path& to, MoveMode mode) {
    return mode == MoveMode::kReplace ? rename_replacing(from, to) : rename_no_replace(from, to);
}

void remove_quietly(const fs::path& file) {
    ::unlink(file.c_str());
}

}  // namespace texmint::platform
