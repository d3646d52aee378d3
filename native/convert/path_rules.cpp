#include "convert/path_rules.h"

#include <cstddef>
#include <vector>

#include "platform/names.h"
#include "platform/text.h"

namespace texmint::convert {
namespace {

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A path text cut into its prefix ("C:", "\\server\share"), root separator and names.
struct Parsed {
    std::size_t prefix_end = 0;  // end of the Windows prefix (0 when there is none)
    std::size_t root_end = 0;    // end of prefix plus root separator
    bool has_root = false;
    std::vector<Span> names;  // every component but "" and "."
};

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
        if (platform::ascii_lower(device) != "unc") return next_end;
        server_end = component_end(text, std::min(next_end + 1, text.size()), kWin);
    }
    if (server_end >= text.size()) return text.size();
    return component_end(text, server_end + 1, kWin);
}

Parsed parse(std::string_view text, PathStyle style) {
    Parsed parsed;
    if (style == PathStyle::kWindows) parsed.prefix_end = windows_prefix_end(text);
    std::size_t pos = parsed.prefix_end;
    // A share or device prefix ("\\server\share") always stands at a root.
    parsed.has_root = parsed.prefix_end > 0 && is_sep(text[0], style);
    if (pos < text.size() && is_sep(text[pos], style)) {
        parsed.has_root = true;
        ++pos;
    }
    parsed.root_end = pos;
    while (pos < text.size()) {
        std::size_t end = component_end(text, pos, style);
        std::string_view name = text.substr(pos, end - pos);
        if (!name.empty() && name != ".") parsed.names.push_back({pos, end});
        pos = end + 1;
    }
    return parsed;
}

std::string_view slice(std::string_view text, Span span) {
    return text.substr(span.begin, span.end - span.begin);
}

// The prefix with its separators unified and its letters lower-cased (Windows only).
std::string normalized_prefix(std::string_view text, const Parsed& parsed) {
    std::string prefix = platform::ascii_lower(text.substr(0, parsed.prefix_end));
    for (char& c : prefix) {
        if (c == '/') c = '\\';
    }
    return prefix;
}

bool same_name(std::string_view a, std::string_view b, PathStyle style) {
    if (style == PathStyle::kPosix) return a == b;
    return platform::ascii_lower(a) == platform::ascii_lower(b);
}

}  // namespace

std::optional<std::string> file_name_of(std::string_view path, PathStyle style) {
    Parsed parsed = parse(path, style);
    if (parsed.names.empty()) return std::nullopt;
    std::string_view name = slice(path, parsed.names.back());
    if (name == "..") return std::nullopt;
    return std::string(name);
}

std::optional<std::string> parent_of(std::string_view path, PathStyle style) {
    Parsed parsed = parse(path, style);
    if (parsed.names.empty()) return std::nullopt;
    if (parsed.names.size() == 1) return std::string(path.substr(0, parsed.root_end));
    return std::string(path.substr(0, parsed.names[parsed.names.size() - 2].end));
}

std::string parent_or_dot(std::string_view path, PathStyle style) {
    std::optional<std::string> parent = parent_of(path, style);
    if (!parent || parent->empty()) return ".";
    return *parent;
}

std::string stem_of(std::string_view path, PathStyle style) {
    std::optional<std::string> name = file_name_of(path, style);
    if (!name) return std::string(kFallbackStem);
    std::string stem(platform::name_stem(*name));
    if (!platform::is_valid_utf8(stem)) return std::string(kFallbackStem);
    return stem;
}

std::optional<std::string> extension_of(std::string_view path, PathStyle style) {
    std::optional<std::string> name = file_name_of(path, style);
    if (!name) return std::nullopt;
    std::optional<std::string_view> ext = platform::name_extension(*name);
    if (!ext) return std::nullopt;
    return std::string(*ext);
}

bool has_extension(std::string_view path, std::string_view lower_ext, PathStyle style) {
    std::optional<std::string> ext = extension_of(path, style);
    return ext && ext->size() == lower_ext.size() && platform::ascii_lower(*ext) == lower_ext;
}

std::string join_path(std::string_view folder, std::string_view name, PathStyle style) {
    std::string joined(folder);
    if (!joined.empty() && !is_sep(joined.back(), style)) {
        joined += style == PathStyle::kWindows ? '\\' : '/';
    }
    joined += name;
    return joined;
}

bool same_folder_text(std::string_view a, std::string_view b, PathStyle style) {
    Parsed pa = parse(a, style);
    Parsed pb = parse(b, style);
    if (pa.has_root != pb.has_root || pa.names.size() != pb.names.size()) return false;
    if (normalized_prefix(a, pa) != normalized_prefix(b, pb)) return false;
    for (std::size_t i = 0; i < pa.names.size(); ++i) {
        if (!same_name(slice(a, pa.names[i]), slice(b, pb.names[i]), style)) return false;
    }
    return true;
}

}  // namespace texmint::convert
