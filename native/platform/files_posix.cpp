// File-system queries on POSIX systems: stat, opendir/readdir, open/read/lseek.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/files.h"

namespace texmint::platform {

namespace {

// A path text with a NUL inside cannot name anything; the system would see only its start.
bool is_nameable(std::string_view native) {
    return native.find('\0') == std::string_view::npos;
}

EntryKind entry_kind(unsigned char type) {
    if (type == DT_REG) return EntryKind::kFile;
    if (type == DT_DIR) return EntryKind::kFolder;
    return EntryKind::kUnknown;
}

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

SpecialFile special_kind(mode_t mode) {
    if (S_ISFIFO(mode)) return SpecialFile::kPipe;
    if (S_ISSOCK(mode)) return SpecialFile::kSocket;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return SpecialFile::kDevice;
    return SpecialFile::kNone;
}

std::error_code last_error() {
    return {errno, std::generic_category()};
}

}  // namespace

std::optional<FileFacts> file_facts(const std::filesystem::path& path, std::error_code& error) {
    struct stat info {};
    if (!is_nameable(path.native())) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    if (::stat(path.c_str(), &info) != 0) {
        error = last_error();
        return std::nullopt;
    }
    error.clear();
    FileFacts facts;
    facts.is_folder = S_ISDIR(info.st_mode);
    facts.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    facts.identity = {static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
    facts.special = special_kind(info.st_mode);
    return facts;
}

FolderListing read_folder(const std::filesystem::path& folder) {
    FolderListing listing;
    if (!is_nameable(folder.native())) {
        listing.error = std::make_error_code(std::errc::invalid_argument);
        return listing;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        listing.error = last_error();
        return listing;
    }
    listing.opened = true;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) listing.error = last_error();
            break;
        }
        if (is_dot_or_dot_dot(entry->d_name)) continue;
        listing.entries.push_back({entry->d_name, entry_kind(entry->d_type)});
    }
    ::closedir(dir);
    return listing;
}

std::optional<InputFile> InputFile::open(const std::filesystem::path& path) {
    return open(path.native());
}

// Non-blocking, so that a named pipe among the textures cannot hold the scan up.
std::optional<InputFile> InputFile::open(const std::string& native) {
    if (!is_nameable(native)) return std::nullopt;
    int fd;
    do {
        fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    return InputFile(fd);
}

void InputFile::close() {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

std::optional<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
    // Linux hands out at most about 2 GiB per call; a piece within that comes back whole
    // unless the file ends.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t wanted = std::min(buffer.size() - filled, kPiece);
        const ssize_t got = ::read(static_cast<int>(handle_), buffer.data() + filled, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        // A short read: the end of a file (a pipe may have more later; the probes do not wait).
        if (static_cast<std::size_t>(got) < wanted) break;
    }
    return filled;
}

bool InputFile::skip(std::uint64_t count) {
    if (count > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return ::lseek(static_cast<int>(handle_), static_cast<off_t>(count), SEEK_CUR) >= 0;
}

std::optional<std::uint64_t> InputFile::size() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace texmint::platform
