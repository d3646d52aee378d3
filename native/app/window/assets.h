// Serving the embedded page: finding a request's entry in the asset table (with the
// page's fallbacks), decompressing it and naming its content type.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "app/window/asset_table.h"
#include "platform/result.h"

namespace texmint::app {

// The content type for a key, by its extension in any letter case ("text/html", ...);
// "application/octet-stream" for an extension not in the table.
std::string_view content_type_for(std::string_view key);

// The entry that answers a request path (as decoded from the URL), or nullptr when the
// table has not even "/index.html". A trailing "/" is ignored and an empty path means
// "/index.html"; a path that names no entry falls back, in this order, to the path with
// ".html", the path with "/index.html", and finally "/index.html".
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path);

// The original bytes of an embedded file, compressed as this build stores them (see
// asset_table.h), that decompress to exactly `expected_size` bytes.
Result<std::string> decompress_asset(std::span<const unsigned char> compressed,
                                     std::size_t expected_size);

struct ServedAsset {
    std::string key;
    std::string_view content_type;
    std::string bytes;
};

// The answer to a request for `path`: the entry found by find_asset, decompressed.
Result<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view path);

}  // namespace texmint::app
