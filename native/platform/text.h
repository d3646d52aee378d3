// Path texts. Paths travel as UTF-8 text; a name that is not valid text (invalid
// UTF-8 here, an unpaired UTF-16 surrogate on Windows) is shown with U+FFFD in
// place of the bad characters.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace texmint::platform {

// The separator this platform joins path texts with: "/" here, "\\" on Windows.
inline constexpr char kSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// True when `c` separates path components on this platform ("/" here; "\\" and "/" on Windows).
bool is_separator(char c);

bool is_valid_utf8(std::string_view bytes);

// UTF-8 text with each invalid sequence replaced by U+FFFD (the usual maximal-subpart rule).
std::string utf8_lossy(std::string_view bytes);

// A name or path in the system's own form (bytes here, UTF-16 on Windows).
using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

// The path as text, or nothing when it is not valid text.
std::optional<std::string> path_text(const std::filesystem::path& path);
std::optional<std::string> native_text(NativeView native);

// The path as text with invalid characters replaced by U+FFFD.
std::string path_text_lossy(const std::filesystem::path& path);
std::string native_text_lossy(NativeView native);

// The path as an argument for a child process: its bytes as they are here, UTF-8 on Windows
// (where the child receives UTF-16 again). Unlike path_text_lossy, a name that is not valid
// text still names the same file here.
std::string path_argument(const std::filesystem::path& path);

// The path named by a text received from the page or the command line, unchanged.
std::filesystem::path path_from_text(std::string_view text);

// ASCII-only lower-casing (A to Z); every other byte stays as it is.
std::string ascii_lower(std::string_view text);

}  // namespace texmint::platform
