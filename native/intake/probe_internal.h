// The probe on a file that is already open, for the scan, which opens each file once for
// both its size and its header.
#pragma once

#include <string_view>

#include "intake/probe.h"
#include "platform/files.h"

namespace texmint::intake {

// True for the extensions that have a header rule (png, jpg, jpeg, bmp, tga, dds).
bool has_probe_rule(std::string_view ext);

// Reads `file` from its current position (its start) by the rule for `ext`.
HeaderFacts probe_open_file(platform::InputFile& file, std::string_view ext);

}  // namespace texmint::intake
