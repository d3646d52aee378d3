// Path texts taken apart without touching the disk: file names, stems, extensions,
// parents, joins and the same-folder comparison. Each rule takes the path style, so
// the Windows rules ("\\" and "/" alike, drive letters and names compared without
// regard to letter case) can be exercised on any system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace texmint::convert {

enum class PathStyle {
    kPosix,    // "/" separates; names compare byte for byte
    kWindows,  // "\\" and "/" separate; drive prefixes; names compare without ASCII case
};

inline constexpr PathStyle kNativeStyle =
#ifdef _WIN32
    PathStyle::kWindows;
#else
    PathStyle::kPosix;
#endif

// The stem used when a path has no usable file name.
inline constexpr std::string_view kFallbackStem = "texture";

// The last component when it is a name (not "..", not a root or prefix); trailing
// separators and "." components are passed over.
std::optional<std::string> file_name_of(std::string_view path, PathStyle style);

// The path without its last component, as written (trailing separators dropped), or
// nothing when there is no component to drop (an empty path, a root, a bare prefix).
// A single relative name has the empty parent.
std::optional<std::string> parent_of(std::string_view path, PathStyle style);

// The parent, with "." standing in for a missing or empty one.
std::string parent_or_dot(std::string_view path, PathStyle style);

// The file name without its last extension; a name whose only dot leads is kept whole.
// "texture" when there is no file name or the stem is not valid UTF-8.
std::string stem_of(std::string_view path, PathStyle style);

// What follows the last dot of the file name; nothing for a name without a dot or
// whose only dot leads.
std::optional<std::string> extension_of(std::string_view path, PathStyle style);

// True when the extension equals `lower_ext` without regard to ASCII letter case.
bool has_extension(std::string_view path, std::string_view lower_ext, PathStyle style);

// `folder` joined with `name` by the style's separator (none added after an empty
// folder or one that already ends in a separator).
std::string join_path(std::string_view folder, std::string_view name, PathStyle style);

// True when both texts name the same folder by their components: separators, repeated
// separators, a trailing separator and "." components make no difference; Windows
// prefixes and names compare without regard to ASCII letter case.
bool same_folder_text(std::string_view a, std::string_view b, PathStyle style);

}  // namespace texmint::convert
