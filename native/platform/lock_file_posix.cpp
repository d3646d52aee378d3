// Lock files on POSIX systems: flock(2) on a file opened close-on-exec (so that no engine
// inherits it). An flock belongs to the open file, so two folders of one process exclude each
// other as two processes do; but a network file system may emulate it with locks that belong
// to the process, so the file also names the process that holds it (its id and start time,
// which no other process shares, reused ids included), and a process never takes its own.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <string>

#include "platform/lock_file.h"

namespace texmint::platform {

namespace {

bool is_nameable(const std::filesystem::path& file) {
    return !file.empty() && file.native().find('\0') == std::string::npos;
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// This process as no other on the machine, past or present: "<pid> <start time>" (the start
// time is field 22 of /proc/self/stat, after the command's name in parentheses).
std::string this_process() {
    std::string identity = std::to_string(::getpid());
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end_of_name = line.rfind(')');
    if (end_of_name == std::string::npos) return identity;
    std::size_t at = end_of_name + 2;  // field 3 on
    for (int field = 3; field < 22 && at != std::string::npos; ++field) {
        at = line.find(' ', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return identity;
    return identity + " " + line.substr(at, line.find(' ', at) - at);
}

// What the lock file at `fd` says of its holder.
std::string holder_of(int fd) {
    std::array<char, 64> text{};
    ssize_t got;
    do {
        got = ::pread(fd, text.data(), text.size(), 0);
    } while (got < 0 && errno == EINTR);
    return got > 0 ? std::string(text.data(), static_cast<std::size_t>(got)) : std::string();
}

bool lock_now(int fd) {
    int done;
    do {
        done = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (done != 0 && errno == EINTR);
    return done == 0;
}

}  // namespace

std::optional<LockFile> LockFile::create(const std::filesystem::path& file,
                                         std::error_code& error) {
    error.clear();
    if (!is_nameable(file)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    const int fd =
        open_retrying(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = {errno, std::generic_category()};
        return std::nullopt;
    }
    LockFile lock(fd);
    // Someone who opened the new file between its creation and this lock holds it first.
    if (!lock_now(fd)) {
        error = std::make_error_code(std::errc::resource_unavailable_try_again);
        return std::nullopt;
    }
    const std::string holder = this_process();
    ssize_t put;
    do {
        put = ::pwrite(fd, holder.data(), holder.size(), 0);
    } while (put < 0 && errno == EINTR);
    return lock;  // a holder not written (a full volume) only leaves the file unnamed
}

TakenLock LockFile::take_abandoned(const std::filesystem::path& file) {
    if (!is_nameable(file)) return {LockProbe::kHeld, std::nullopt};
    const int fd = open_retrying(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return {LockProbe::kMissing, std::nullopt};
        return {LockProbe::kHeld, std::nullopt};
    }
    LockFile lock(fd);
    if (!lock_now(fd) || holder_of(fd) == this_process()) return {LockProbe::kHeld, std::nullopt};
    return {LockProbe::kTaken, std::move(lock)};
}

bool LockFile::is_at(const std::filesystem::path& file) const {
    struct stat held {
    }, named{};
    if (handle_ == kClosed || ::fstat(static_cast<int>(handle_), &held) != 0) return false;
    if (!is_nameable(file) || ::lstat(file.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

LockFile::LockFile(LockFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kClosed;
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = kClosed;
    }
    return *this;
}

LockFile::~LockFile() {
    release();
}

void LockFile::release() {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));  // the lock goes with it
    handle_ = kClosed;
}

}  // namespace texmint::platform
