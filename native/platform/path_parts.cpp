#include "platform/path_parts.h"

#include <algorithm>

#include "platform/names.h"
#include "platform/text.h"

namespace texmint::platform {
namespace {

bool is_sep(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// End of the component starting at `from`.
std::size_t component_end(std::string_view text, std::size_t from, PathStyle style) {
    while (from < text.size() && !is_sep(text[from], style)) ++from;
    return from;
}

// "C:", "\\server\share", "\\?\C:", "\\?\UNC\server\share"; 0 when the text has none.
std::size_t windows_prefix_end(std::string_view text) {
    constexpr PathStyle kWin = PathStyle::kWindows;
    if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') return 2;
    if (text.size() < 3 || !is_sep(text[0], kWin) || !is_sep(text[1], kWin)) return 0;
    std::size_t server_end = component_end(text, 2, kWin);
    std::string_view server = text.substr(2, server_end - 2);
    if (server == "?" || server == ".") {
        std::size_t next = server_end < text.size() ? server_end + 1 : server_end;
        std::size_t next_end = component_end(text, next, kWin);
        std::string_view device = text.substr(next, next_end - next);
        if (device.size() == 2 && is_ascii_letter(device[0]) && device[1] == ':') return next_end;
        if (ascii_lower(device) != "unc") return next_end;
        server_end = component_end(text, std::min(next_end + 1, text.size()), kWin);
    }
    if (server_end >= text.size()) return text.size();
    return component_end(text, server_end + 1, kWin);
}

bool same_name(std::string_view a, std::string_view b, PathStyle style) {
    if (style == PathStyle::kPosix) return a == b;
    return ascii_lower(a) == ascii_lower(b);
}

}  // namespace

PathParts::PathParts(std::string text, PathStyle style) : text_(std::move(text)), style_(style) {
    const std::string_view view = text_;
    if (style == PathStyle::kWindows) prefix_end_ = windows_prefix_end(view);
    std::size_t pos = prefix_end_;
    // A share or device prefix ("\\server\share") always stands at a root.
    has_root_ = prefix_end_ > 0 && is_sep(view[0], style);
    if (pos < view.size() && is_sep(view[pos], style)) {
        has_root_ = true;
        ++pos;
    }
    root_end_ = pos;
    while (pos < view.size()) {
        const std::size_t end = component_end(view, pos, style);
        const std::string_view name = view.substr(pos, end - pos);
        if (!name.empty() && name != ".") names_.push_back({pos, end});
        pos = end + 1;
    }
}

std::string_view PathParts::slice(Span span) const {
    return std::string_view(text_).substr(span.begin, span.end - span.begin);
}

// The prefix with its separators unified and its letters lower-cased (Windows only).
std::string PathParts::normalized_prefix() const {
    std::string prefix = ascii_lower(std::string_view(text_).substr(0, prefix_end_));
    std::replace(prefix.begin(), prefix.end(), '/', '\\');
    return prefix;
}

std::optional<std::string_view> PathParts::file_name() const& {
    if (names_.empty()) return std::nullopt;
    const std::string_view name = slice(names_.back());
    if (name == "..") return std::nullopt;
    return name;
}

std::optional<std::string> PathParts::parent() const {
    if (names_.empty()) return std::nullopt;
    if (names_.size() == 1) return text_.substr(0, root_end_);
    return text_.substr(0, names_[names_.size() - 2].end);
}

std::string PathParts::parent_or_dot() const {
    std::optional<std::string> folder = parent();
    if (!folder || folder->empty()) return ".";
    return *folder;
}

std::string PathParts::stem() const {
    const std::optional<std::string_view> name = file_name();
    if (!name) return std::string(kFallbackStem);
    const std::string_view stem = name_stem(*name);
    if (!is_valid_utf8(stem)) return std::string(kFallbackStem);
    return std::string(stem);
}

std::optional<std::string_view> PathParts::extension() const& {
    const std::optional<std::string_view> name = file_name();
    if (!name) return std::nullopt;
    return name_extension(*name);
}

bool PathParts::has_extension(std::string_view lower_ext) const {
    const std::optional<std::string_view> ext = extension();
    return ext && ext->size() == lower_ext.size() && ascii_lower(*ext) == lower_ext;
}

std::string PathParts::joined(std::string_view name) const {
    return join_path(text_, name, style_);
}

bool PathParts::same_folder(const PathParts& other) const {
    if (has_root_ != other.has_root_ || names_.size() != other.names_.size()) return false;
    if (normalized_prefix() != other.normalized_prefix()) return false;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (!same_name(slice(names_[i]), other.slice(other.names_[i]), style_)) return false;
    }
    return true;
}

bool PathParts::stays_below() const {
    if (names_.empty() || has_root_ || prefix_end_ > 0) return false;
    if (text_.find('\0') != std::string::npos) return false;
    for (const Span& span : names_) {
        const std::string_view name = slice(span);
        if (name == "..") return false;
        if (style_ == PathStyle::kWindows && name.find(':') != std::string_view::npos) return false;
    }
    return true;
}

std::string join_path(std::string_view folder, std::string_view name, PathStyle style) {
    std::string joined(folder);
    if (!joined.empty() && !is_sep(joined.back(), style)) {
        joined += style == PathStyle::kWindows ? '\\' : '/';
    }
    joined += name;
    return joined;
}

}  // namespace texmint::platform
