// What every system's open file shares: ownership of one handle, closed once.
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

}  // namespace texmint::platform
