// Path texts on POSIX systems: a path is a string of bytes, shown as UTF-8.
#include "platform/text.h"

namespace texmint::platform {

bool is_separator(char c) {
    return c == '/';
}

std::optional<std::string> path_text(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    if (!is_valid_utf8(bytes)) return std::nullopt;
    return bytes;
}

std::string path_text_lossy(const std::filesystem::path& path) {
    return utf8_lossy(path.native());
}

std::filesystem::path path_from_text(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

}  // namespace texmint::platform
