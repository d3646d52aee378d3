// The few file-system queries the scan and the header probes rely on, all following links,
// without exceptions: what a path is, what a folder holds, and reading a file's first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace texmint::platform {

// What identifies a file or folder on this machine (device and inode here, volume serial
// and file index on Windows): two paths with equal identities name the same thing.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// What a path names that is neither a folder nor a regular file of data.
enum class SpecialFile {
    kNone,    // a regular file, or a folder
    kPipe,    // a named pipe (FIFO)
    kSocket,  // a local socket
    kDevice,  // a character or block device
};

struct FileFacts {
    bool is_folder = false;  // otherwise it counts as a file
    std::uint64_t size = 0;  // bytes; 0 for folders
    FileIdentity identity;
    SpecialFile special = SpecialFile::kNone;
};

// The facts of what `path` names, following links; nothing when it does not exist or
// cannot be queried.
std::optional<FileFacts> file_facts(const std::filesystem::path& path);
// The same, with the system's reason in `error` when there are none.
std::optional<FileFacts> file_facts(const std::filesystem::path& path, std::error_code& error);

// What the listing already tells about an entry; kUnknown (links among them) needs file_facts.
enum class EntryKind { kFile, kFolder, kUnknown };

struct FolderEntry {
    std::filesystem::path::string_type name;  // the entry's name, without a folder
    EntryKind kind = EntryKind::kUnknown;
};

// What listing a folder found: its entries in the order the file system lists them, without
// "." and "..", hidden ones included, and the system's reason when the folder could not be
// listed (`opened` false, no entries) or the listing failed part way (the entries read until
// then).
struct FolderListing {
    bool opened = false;
    std::vector<FolderEntry> entries;
    std::error_code error;
};
FolderListing read_folder(const std::filesystem::path& folder);

// The entries of a folder as read_folder lists them; nothing when it cannot be listed. A
// listing that fails part way ends with the entries read until then.
std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);

// A file opened for reading from its start; closed when the object goes.
class InputFile {
  public:
    static std::optional<InputFile> open(const std::filesystem::path& path);
    // The same for a path in the system's own form, which spares building a path object.
    static std::optional<InputFile> open(const std::filesystem::path::string_type& native);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Fills `buffer` from the current position; fewer bytes only at the end of the file.
    // A file's read comes back short only at its end, so a short read ends the filling
    // (which spares the system a last read that finds nothing). Nothing when a read fails.
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer);

    // Moves the read position `count` bytes forward without reading them.
    bool skip(std::uint64_t count);

    // The open file's size in bytes.
    std::optional<std::uint64_t> size() const;

  private:
    explicit InputFile(std::intptr_t handle) : handle_(handle) {}
    void close();

    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;  // a file descriptor here, a HANDLE on Windows
};

}  // namespace texmint::platform
