// The preview cache: one folder per rendering under the user's temporary directory, named by
// a hash of the path text, the file's size and its last-write time (and, for a thumbnail, its
// edge), so that a name never shows other content than it did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace texmint::preview {

// What the key knows of the file when its attributes could be read.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t write_time = 0;  // last-write time in the file clock's ticks
};

// Size and last-write time of the file at `path` (following links), when readable.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

// SipHash-1-3 (zero key) over the UTF-8 path text and a 0xFF byte, then, when known, the size
// and the write time as 8 little-endian bytes each, then (for a thumbnail) its edge as 8
// little-endian bytes, then (for a texture of a dictionary) a 0xFE byte and the texture's
// name; in lower-case hexadecimal.
std::string preview_key(std::string_view path, const std::optional<FileStamp>& stamp,
                        std::optional<std::uint32_t> thumbnail_edge = std::nullopt,
                        const std::optional<std::string>& texture = std::nullopt);

// The PNG's file name for `path`: its stem (or "texture") followed by ".png"; for a texture of
// a dictionary, the texture's name made safe for a file, followed by ".png".
std::string expected_image_name(std::string_view path,
                                const std::optional<std::string>& texture = std::nullopt);

}  // namespace texmint::preview
