// The run-length encodings of 8-bit and 4-bit bitmaps (BI_RLE8, BI_RLE4).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "result.h"

namespace texmint::engine {

// Marks a pixel the data leaves out (by a delta, an early end of line or of the bitmap).
inline constexpr std::uint16_t kSkippedPixel = 0xFFFF;

// The palette index of every pixel, rows in stored order (bottom-up), or why the data is broken.
// `bits` is 8 (RLE8) or 4 (RLE4). Runs that overshoot a row are cut at its end.
Result<std::vector<std::uint16_t>> expand_bmp_rle(std::span<const std::uint8_t> data,
                                                  std::uint32_t width, std::uint32_t height,
                                                  unsigned bits);

}  // namespace texmint::engine
