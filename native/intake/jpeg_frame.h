// The JPEG rule: walk the markers from the start of the file to the first frame header,
// skipping every segment body by moving the file position.
#pragma once

#include "intake/probe.h"
#include "platform/files.h"

namespace texmint::intake {

// Width and height of the first start-of-frame segment (alpha: no), or nothing known when
// the file is no JPEG, ends first, or reaches a scan or the end-of-image marker first.
HeaderFacts read_jpeg_frame(platform::InputFile& file);

}  // namespace texmint::intake
