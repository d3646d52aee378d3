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

// Any PNG colour type and depth; palette transparency (tRNS) becomes alpha. Colour values are
// kept as stored: gAMA, cHRM, sRGB and iCCP chunks change nothing. 16-bit samples keep their
// high byte.
Result<Image> decode_png(std::span<const std::uint8_t> file);

// Baseline and progressive JPEG, greyscale, YCbCr and (Adobe) CMYK; alpha is 255.
Result<Image> decode_jpeg(std::span<const std::uint8_t> file);

// An 8-bit RGBA PNG of the image.
Result<std::vector<std::uint8_t>> encode_png(const Image& image);

// Which backend this build carries ("libspng + libjpeg-turbo" or "stb_image").
const char* codec_backend_name();

}  // namespace texmint::engine
