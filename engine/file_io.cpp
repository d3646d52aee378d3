#include "file_io.h"

#include "paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace texmint::engine {
namespace {

std::string describe(const std::error_code& error) {
    return error.message();
}

std::filesystem::path temporary_name_for(const std::filesystem::path& destination) {
    std::random_device random;
    const std::uint64_t tag = (std::uint64_t{random()} << 32) ^ random();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(tag));
    // Short whatever the destination's name, so that any name the file system accepts fits.
    std::string name = ".";
    name.append(hex).append(".part");
    return destination.parent_path() / std::filesystem::path(name);
}

// Moves `from` onto `to`; without `overwrite` an existing `to` is kept and reported.
std::error_code move_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool overwrite) {
#ifdef _WIN32
    const DWORD flags = overwrite ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return {};
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
#else
    std::error_code error;
    if (overwrite) {
        std::filesystem::rename(from, to, error);
        return error;
    }
    // A hard link fails when the name is taken, so no other writer can slip in between.
    if (::link(from.c_str(), to.c_str()) == 0) {
        std::filesystem::remove(from, error);
        return {};
    }
    if (errno == EEXIST) return std::make_error_code(std::errc::file_exists);
    // File systems without hard links: check, then rename.
    if (std::filesystem::exists(to, error)) return std::make_error_code(std::errc::file_exists);
    std::filesystem::rename(from, to, error);
    return error;
#endif
}

// Why what `path` names is no file to read whole: a folder, or a named pipe, socket or device
// (reading one would wait for a writer, or never end).
std::optional<std::string> not_a_file(const std::filesystem::path& path) {
    std::error_code error;
    switch (std::filesystem::status(path, error).type()) {
        case std::filesystem::file_type::directory:
            return "it is a folder, not a file";
        case std::filesystem::file_type::fifo:
            return "not a regular file: a named pipe";
        case std::filesystem::file_type::socket:
            return "not a regular file: a socket";
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return "not a regular file: a device";
        default:
            return std::nullopt;
    }
}

}  // namespace

Result<InputFile> InputFile::open(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    std::error_code error;
    if (auto problem = not_a_file(path)) return make_error(*problem);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return make_error("cannot read it: " + describe(error));
    if (size > max_bytes) return make_error("the file is too large to be an image we can read");
    InputFile file;
    file.size_ = static_cast<std::size_t>(size);
#ifndef _WIN32
    if (size > 0) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return make_error(std::string("cannot open it: ") + std::strerror(errno));
        void* view = ::mmap(nullptr, file.size_, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);  // the mapping keeps the file
        if (view != MAP_FAILED) {
            ::madvise(view, file.size_, MADV_SEQUENTIAL | MADV_WILLNEED);
            file.data_ = static_cast<const std::uint8_t*>(view);
            file.mapped_ = true;
            return file;
        }
    }
#endif
    std::ifstream in(path, std::ios::binary);
    if (!in) return make_error(std::string("cannot open it: ") + std::strerror(errno));
    file.buffer_.resize(file.size_);
    in.read(reinterpret_cast<char*>(file.buffer_.data()),
            static_cast<std::streamsize>(file.buffer_.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return make_error("cannot read it to the end");
    file.data_ = file.buffer_.data();
    return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : data_(other.data_),
      size_(other.size_),
      mapped_(other.mapped_),
      buffer_(std::move(other.buffer_)) {
    if (!mapped_) data_ = buffer_.data();
    other.mapped_ = false;
    other.data_ = nullptr;
    other.size_ = 0;
}

void InputFile::release_before(std::size_t offset) {
#ifndef _WIN32
    if (!mapped_) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t end = std::min(offset, size_) / page * page;
    if (end > 0) ::madvise(const_cast<std::uint8_t*>(data_), end, MADV_DONTNEED);
#else
    (void)offset;
#endif
}

InputFile::~InputFile() {
#ifndef _WIN32
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
#endif
}

PendingFile::PendingFile(std::filesystem::path temporary, std::filesystem::path destination)
    : temporary_(std::move(temporary)), destination_(std::move(destination)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : temporary_(std::move(other.temporary_)),
      destination_(std::move(other.destination_)),
      stream_(std::move(other.stream_)),
      committed_(other.committed_) {
    other.committed_ = true;  // the moved-from object owns nothing any more
}

Result<PendingFile> PendingFile::create(const std::filesystem::path& destination) {
    PendingFile file(temporary_name_for(destination), destination);
    file.stream_.open(file.temporary_, std::ios::binary | std::ios::trunc);
    if (!file.stream_) {
        file.committed_ = true;  // nothing was created
        return make_error("cannot create a file in " +
                          path_for_display(file.temporary_.parent_path()) + ": " +
                          std::strerror(errno));
    }
    return file;
}

PendingFile::~PendingFile() {
    if (committed_) return;
    stream_.close();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

Status PendingFile::write(std::span<const std::uint8_t> bytes) {
    stream_.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    if (!stream_) return make_error("cannot write the output (disk full?)");
    return Done{};
}

Status PendingFile::commit(bool overwrite) {
    stream_.close();
    if (stream_.fail()) return make_error("cannot finish writing the output (disk full?)");
    if (auto error = move_into_place(temporary_, destination_, overwrite)) {
        if (error == std::errc::file_exists) {
            return make_error("the output file already exists (use -y to overwrite it)");
        }
        return make_error("cannot move the output into place: " + describe(error));
    }
    committed_ = true;
    return Done{};
}

}  // namespace texmint::engine
