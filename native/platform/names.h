// File-name rules shared by the scan and the output placement: extension, stem and the
// joining of a folder text with an entry name. They work on texts, never on the disk, and
// on either kind of native name (bytes here, UTF-16 on Windows): the dot is the same in both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace texmint::platform {

namespace detail {

// Position of the dot that starts the extension, or npos when the name has none.
template <class Char>
std::size_t extension_dot(std::basic_string_view<Char> file_name) {
    constexpr Char kDot = static_cast<Char>('.');
    if (file_name.size() == 2 && file_name[0] == kDot && file_name[1] == kDot) {
        return std::basic_string_view<Char>::npos;
    }
    const std::size_t dot = file_name.rfind(kDot);
    return dot == 0 ? std::basic_string_view<Char>::npos : dot;
}

template <class Char>
std::optional<std::basic_string_view<Char>> extension(std::basic_string_view<Char> file_name) {
    const std::size_t dot = extension_dot(file_name);
    if (dot == std::basic_string_view<Char>::npos) return std::nullopt;
    return file_name.substr(dot + 1);
}

template <class Char>
std::basic_string_view<Char> stem(std::basic_string_view<Char> file_name) {
    const std::size_t dot = extension_dot(file_name);
    if (dot == std::basic_string_view<Char>::npos) return file_name;
    return file_name.substr(0, dot);
}

}  // namespace detail

// The text after the last dot of a file name. A name without a dot, a name whose only dot
// is its first character (".png") and ".." have none. "x.png." has the empty extension.
// The result views `file_name`.
template <class Char>
std::optional<std::basic_string_view<Char>> name_extension(std::basic_string_view<Char> file_name) {
    return detail::extension(file_name);
}
inline std::optional<std::string_view> name_extension(std::string_view file_name) {
    return detail::extension(file_name);
}

// The file name without its last dot and what follows it; a name without a dot, or whose
// only dot is its first character, is returned whole.
template <class Char>
std::basic_string_view<Char> name_stem(std::basic_string_view<Char> file_name) {
    return detail::stem(file_name);
}
inline std::string_view name_stem(std::string_view file_name) {
    return detail::stem(file_name);
}

// `folder`, this platform's separator unless `folder` is empty or already ends in one,
// and `name`.
template <class Char>
std::basic_string<Char> join_name(std::basic_string_view<Char> folder,
                                  std::basic_string_view<Char> name) {
    std::basic_string<Char> joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined.append(folder);
    const bool ends_in_separator = !folder.empty() &&
                                   static_cast<unsigned long>(folder.back()) < 0x80 &&
                                   is_separator(static_cast<char>(folder.back()));
    if (!folder.empty() && !ends_in_separator) joined.push_back(static_cast<Char>(kSeparator));
    joined.append(name);
    return joined;
}

}  // namespace texmint::platform
