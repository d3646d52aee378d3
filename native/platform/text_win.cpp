// Path texts on Windows: names are UTF-16, joined with "\\"; "/" separates too.
#include <string>

#include "platform/text.h"
#include "platform/utf16_win.h"

namespace texmint::platform {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

std::optional<std::string> native_text(NativeView native) {
    return utf16_to_utf8(native);
}

std::optional<std::string> path_text(const std::filesystem::path& path) {
    return native_text(path.native());
}

std::string native_text_lossy(NativeView native) {
    return utf16_to_utf8_lossy(native);
}

std::string path_text_lossy(const std::filesystem::path& path) {
    return native_text_lossy(path.native());
}

std::string path_argument(const std::filesystem::path& path) {
    return path_text_lossy(path);
}

std::filesystem::path path_from_text(std::string_view text) {
    return std::filesystem::path(utf8_to_utf16(text));
}

}  // namespace texmint::platform
