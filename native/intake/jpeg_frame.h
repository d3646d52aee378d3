// The JPEG rule: walk the markers from the start of the file to the first frame header,
// skipping every segment body by moving the file position.
#pragma once

#include <cstddef>

#include "intake/byte_source.h"
#include "intake/probe.h"

namespace texmint::intake {

// Width and height of the first start-of-frame segment (alpha: no), or nothing known when
// the file is no JPEG, ends first, or reaches a scan or the end-of-image marker first.
HeaderFacts read_jpeg_frame(ByteSource& file);

// The marker walk reads the file through a window of this many bytes.
inline constexpr std::size_t kJpegWindow = 512;

}  // namespace texmint::intake
