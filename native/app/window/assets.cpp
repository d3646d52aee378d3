#include "app/window/assets.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text.h"

namespace texmint::app {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kContentTypes{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"ico", "image/x-icon"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"bmp", "image/bmp"},
    {"woff2", "font/woff2"},
    {"txt", "text/plain"},
}};

std::string_view extension_of(std::string_view key) {
    const auto slash = key.rfind('/');
    const auto dot = key.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return key.substr(dot + 1);
}

const EmbeddedAsset* find_exact(std::span<const EmbeddedAsset> table, std::string_view key) {
    const auto it = std::lower_bound(
        table.begin(), table.end(), key,
        [](const EmbeddedAsset& entry, std::string_view wanted) { return entry.key < wanted; });
    return it != table.end() && it->key == key ? &*it : nullptr;
}

// "/a/b/" → "/a/b", "" and "/" → "/index.html", "a" → "/a".
std::string normalise_request(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return "/index.html";
    return "/" + std::string(path);
}

}  // namespace

std::string_view content_type_for(std::string_view key) {
    const std::string extension = platform::ascii_lower(extension_of(key));
    for (const auto& [known, type] : kContentTypes) {
        if (known == extension) return type;
    }
    return "application/octet-stream";
}

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
    const std::string key = normalise_request(path);
    for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
        if (const EmbeddedAsset* entry = find_exact(table, candidate)) return entry;
    }
    return find_exact(table, "/index.html");
}

Result<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
    const EmbeddedAsset* entry = find_asset(table, path);
    if (entry == nullptr) return make_error("The program carries no page to show.");
    auto bytes = decompress_asset({entry->data, entry->size}, entry->original_size);
    if (!bytes) return bytes.failure();
    return ServedAsset{std::string(entry->key), content_type_for(entry->key),
                       std::move(bytes).value()};
}

}  // namespace texmint::app
