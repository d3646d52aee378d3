#include "file_io.h"

#include "paths.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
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
    return destination.parent_path() / std::filesystem::path("." + std::string(hex) + ".part");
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

}  // namespace

Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                  std::uintmax_t max_bytes) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return make_error("it is a folder, not a file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return make_error("cannot read it: " + describe(error));
    if (size > max_bytes) return make_error("the file is too large to be an image we can read");
    std::ifstream in(path, std::ios::binary);
    if (!in) return make_error(std::string("cannot open it: ") + std::strerror(errno));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return make_error("cannot read it to the end");
    return bytes;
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
