// Embedded files compressed with zlib (the Windows build: Debian ships zlib for MinGW,
// but no Brotli).
#include <zlib.h>

#include <limits>

#include "app/window/assets.h"

namespace texmint::app {

Result<std::string> decompress_asset(std::span<const unsigned char> compressed,
                                     std::size_t expected_size) {
    const auto damaged = [] {
        return make_error("The embedded page file is damaged and cannot be decompressed.");
    };
    constexpr auto kLimit = std::numeric_limits<uLong>::max();
    if (compressed.size() > kLimit || expected_size >= kLimit) return damaged();
    // One spare byte: data that would decompress to more than expected is refused too.
    std::string bytes(expected_size + 1, '\0');
    uLongf size = static_cast<uLongf>(bytes.size());
    const int result = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size, compressed.data(),
                                  static_cast<uLong>(compressed.size()));
    if (result != Z_OK || size != expected_size) return damaged();
    bytes.resize(size);
    return bytes;
}

}  // namespace texmint::app
