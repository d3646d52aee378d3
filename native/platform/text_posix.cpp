// Path texts on POSIX systems: a path is a string of bytes, shown as UTF-8.
#include "platform/text.h"

namespace texmint::platform {

bool is_separator(char c) {
    return c == '/';
}

std::optional<std::string> native_text(NativeView native) {
    if (!is_valid_utf8(native)) return std::nullopt;
    return std::string(native);
}

std::optional<std::string> path_text(const std::filesystem::path& path) {
    return native_text(path.native());
}

std::string native_text_lossy(NativeView native) {
    return utf8_lossy(native);
}

std::string path_text_lossy(const std::filesystem::path& path) {
    return native_text_lossy(path.native());
}

std::string path_argument(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path path_from_text(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

}  // namespace texmint::platform
