#include "preview/cache.h"

#include <system_error>

#include "platform/path_parts.h"
#include "platform/siphash.h"
#include "ytd/safe_name.h"

namespace texmint::preview {

namespace fs = std::filesystem;

std::optional<FileStamp> stamp_of(const fs::path& path) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(size),
                     static_cast<std::int64_t>(written.time_since_epoch().count())};
}

std::string preview_key(std::string_view path, const std::optional<FileStamp>& stamp,
                        std::optional<std::uint32_t> thumbnail_edge,
                        const std::optional<std::string>& texture) {
    platform::SipHasher hasher = platform::folder_key_hasher();
    hasher.write(path);
    hasher.write_u8(0xFF);
    if (stamp) {
        hasher.write_u64_le(stamp->size);
        hasher.write_u64_le(static_cast<std::uint64_t>(stamp->write_time));
    }
    if (thumbnail_edge) hasher.write_u64_le(*thumbnail_edge);
    if (texture) {
        hasher.write_u8(0xFE);
        hasher.write(*texture);
    }
    return platform::hex_key(hasher.finish());
}

std::string expected_image_name(std::string_view path, const std::optional<std::string>& texture) {
    if (texture) return ytd::safe_file_name(*texture) + ".png";
    return platform::PathParts(std::string(path)).stem() + ".png";
}

}  // namespace texmint::preview
