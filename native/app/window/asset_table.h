// The page's files as compiled into the program: one compressed entry per file, keyed
// by its path below the page folder ("/index.html", "/js/main.js", ...). The table is
// generated at build time by embed_assets and sorted by key. The files are compressed
// with Brotli, or with zlib in the Windows build, which has no Brotli library to link
// (asset_codec_*.cpp decompress them).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace texmint::app {

struct EmbeddedAsset {
    std::string_view key;       // "/" followed by the file's path below the page folder
    const unsigned char* data;  // the file's bytes, compressed
    std::size_t size;           // compressed size in bytes
    std::size_t original_size;  // size after decompression
};

// The page's files compiled into this executable, sorted by key.
std::span<const EmbeddedAsset> embedded_assets();

// The application icon at each of its sizes ("/16.png" ... "/256.png"), sorted by key.
std::span<const EmbeddedAsset> embedded_icons();

}  // namespace texmint::app
