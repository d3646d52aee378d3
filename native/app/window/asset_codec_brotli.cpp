// Embedded files compressed with Brotli (the Linux build).
#include <brotli/decode.h>

#include "app/window/assets.h"

namespace texmint::app {

Result<std::string> decompress_asset(std::span<const unsigned char> compressed,
                                     std::size_t expected_size) {
    std::string bytes(expected_size, '\0');
    std::size_t size = expected_size;
    // The decoder refuses a zero-sized output buffer, so an empty file gets one spare byte.
    if (expected_size == 0) bytes.resize(1);
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        compressed.size(), compressed.data(), &size, reinterpret_cast<uint8_t*>(bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != expected_size) {
        return make_error("The embedded page file is damaged and cannot be decompressed.");
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace texmint::app
