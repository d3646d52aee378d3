// An 8-bit RGBA image written as a PNG file (zlib's fast deflate, each row filtered by the
// texel to its left), for the renderings this program makes of decoded levels itself.
#pragma once

#include <filesystem>

#include "intake/pixel_stats.h"
#include "platform/result.h"

namespace texmint::preview {

// Writes `image` to `path` (replacing what is there); fails with the user's words.
Status write_png(const intake::DecodedImage& image, const std::filesystem::path& path);

}  // namespace texmint::preview
