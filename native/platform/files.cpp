// What every system's open file and folder listing share: ownership of one handle, closed once.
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

FolderListing::FolderListing(FolderListing&& other) noexcept
    : handle_(other.handle_), entries_(std::move(other.entries_)) {
    other.handle_ = kClosed;
}

FolderListing& FolderListing::operator=(FolderListing&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = kClosed;
        entries_ = std::move(other.entries_);
    }
    return *this;
}

FolderListing::~FolderListing() {
    close();
}

}  // namespace texmint::platform
