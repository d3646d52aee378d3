// Decoding any input the engine accepts into 8-bit RGBA.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "image.h"
#include "image_codec.h"
#include "result.h"

namespace texmint::engine {

// The format is recognised by the file's signature (PNG, JPEG, BMP, DDS); TGA, which has none, by
// the extension "tga" (lower case, without the dot).
// PNG and JPEG rows are reported to `receiver` as they are decoded (see image_codec.h).
Result<Image> decode_image(std::span<const std::uint8_t> file, std::string_view extension,
                           RowReceiver* receiver = nullptr);

}  // namespace texmint::engine
