// What every system shares: ownership of an open file's handle, closed once, and the short
// forms of the queries.
#include "platform/files.h"

#include <utility>

namespace texmint::platform {

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kClosed;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = kClosed;
    }
    return *this;
}

InputFile::~InputFile() {
    close();
}

std::optional<FileFacts> file_facts(const std::filesystem::path& path) {
    std::error_code ignored;
    return file_facts(path, ignored);
}

std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
    FolderListing listing = read_folder(folder);
    if (!listing.opened) return std::nullopt;
    return std::move(listing.entries);
}

}  // namespace texmint::platform
