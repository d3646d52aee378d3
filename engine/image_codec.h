// PNG and JPEG, the two formats the engine leaves to a library. Two backends implement this
// header: the system libraries (libspng, libjpeg-turbo) and the header-only stb codecs, which the
// Windows build uses because it links no other external library. Both pass the same tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image.h"
#include "result.h"

namespace texmint::engine {

// Told of an image's rows as a decoder finishes them, so that work on them can start before the
// whole image is decoded.
class RowReceiver {
  public:
    virtual ~RowReceiver() = default;
    // Rows [0, rows) of `image` are final and its buffer stays where it is; later calls bring
    // larger counts. A decoder that cannot tell may never call this.
    virtual void rows_done(const Image& image, std::uint32_t rows) = 0;
    // The image is about to be freed unfinished (the file turned out bad): returns once nothing
    // reads its rows any more. Decoders call it before they fail, after any rows_done.
    virtual void abandon() = 0;
};

// Any PNG colour type and depth; palette transparency (tRNS) becomes alpha. Colour values are
// kept as stored: gAMA, cHRM, sRGB and iCCP chunks change nothing. 16-bit samples keep their
// high byte. Non-interlaced rows are reported to `receiver` as they are decoded.
Result<Image> decode_png(std::span<const std::uint8_t> file, RowReceiver* receiver = nullptr);

// Baseline and progressive JPEG, greyscale, YCbCr and (Adobe) CMYK; alpha is 255. Rows are
// reported to `receiver` as they are decoded.
Result<Image> decode_jpeg(std::span<const std::uint8_t> file, RowReceiver* receiver = nullptr);

// An 8-bit RGBA PNG of the image.
Result<std::vector<std::uint8_t>> encode_png(const Image& image);

// Which backend this build carries ("libspng + libjpeg-turbo" or "stb_image").
const char* codec_backend_name();

}  // namespace texmint::engine
