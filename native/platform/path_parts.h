// A path text taken apart once, without touching the disk: its prefix and root, its folder
// names and its file name. Placement and the decisions work on this value instead of parsing
// the text again for each question. Each value carries its path style, so the Windows rules
// ("\\" and "/" alike, drive and share prefixes, names compared without regard to ASCII
// letter case) can be exercised on any system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texmint::platform {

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

class PathParts {
  public:
    explicit PathParts(std::string text, PathStyle style = kNativeStyle);

    const std::string& text() const { return text_; }
    PathStyle style() const { return style_; }

    // The last component when it is a name (not "..", not a root or prefix); trailing
    // separators and "." components are passed over.
    std::optional<std::string_view> file_name() const&;
    std::optional<std::string_view> file_name() const&& = delete;  // would view a dead text

    // The path without its last component, as written (trailing separators dropped), or
    // nothing when there is no component to drop (an empty path, a root, a bare prefix).
    // A single relative name has the empty parent.
    std::optional<std::string> parent() const;

    // The parent, with "." standing in for a missing or empty one.
    std::string parent_or_dot() const;

    // The file name without its last extension; a name whose only dot leads is kept whole.
    // "texture" when there is no file name or the stem is not valid UTF-8.
    std::string stem() const;

    // What follows the last dot of the file name; nothing for a name without a dot or whose
    // only dot leads.
    std::optional<std::string_view> extension() const&;
    std::optional<std::string_view> extension() const&& = delete;  // would view a dead text

    // True when the extension equals `lower_ext` without regard to ASCII letter case.
    bool has_extension(std::string_view lower_ext) const;

    // The text joined with `name` by the style's separator (none added after an empty text
    // or one that already ends in a separator).
    std::string joined(std::string_view name) const;

    // True when both name the same folder by their components: separators, repeated
    // separators, a trailing separator and "." components make no difference; Windows
    // prefixes and names compare without regard to ASCII letter case.
    bool same_folder(const PathParts& other) const;

    // True when the text names a place below whatever folder it is joined to: not empty, no
    // root, drive or share prefix, no ".." component, no NUL (and with Windows rules no ":"
    // in a name, which would name a data stream).
    bool stays_below() const;

  private:
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::string_view slice(Span span) const;
    std::string normalized_prefix() const;

    std::string text_;
    PathStyle style_;
    std::size_t prefix_end_ = 0;  // end of the Windows prefix (0 when there is none)
    std::size_t root_end_ = 0;    // end of prefix plus root separator
    bool has_root_ = false;
    std::vector<Span> names_;  // every component but "" and "."
};

// `folder` joined with `name` by the style's separator (as PathParts::joined).
std::string join_path(std::string_view folder, std::string_view name,
                      PathStyle style = kNativeStyle);

}  // namespace texmint::platform
