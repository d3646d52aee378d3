// The JPEG rule: walk the markers from the start of the file to the first frame header,
// skipping every segment body by moving the file position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "intake/byte_source.h"
#include "intake/probe.h"

namespace texmint::intake {

// Width and height of the first start-of-frame segment (alpha: no), or nothing known when
// the file is no JPEG, ends first, or reaches a scan or the end-of-image marker first. A
// Huffman-coded file of `file_size` bytes (when known) too small for that size is refused, as
// the engine refuses it: it cannot hold a bit per block (see least_jpeg_bytes).
HeaderFacts read_jpeg_frame(ByteSource& file, std::optional<std::uint64_t> file_size);

// The fewest bytes a Huffman-coded JPEG of `width` x `height` holds: every 8 x 8 block of the
// component with the widest sampling (at least a quarter of the full-resolution blocks, as
// sampling factors go from 1 to 4) takes at least one bit for its DC value. The engine reads
// no smaller file.
std::uint64_t least_jpeg_bytes(std::uint32_t width, std::uint32_t height);

// The marker walk reads the file through a window of this many bytes.
inline constexpr std::size_t kJpegWindow = 512;

}  // namespace texmint::intake
