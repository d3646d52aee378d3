// The probe on a file that is already open or read ahead, for the scan, which opens each
// file once for both its size and its header.
#pragma once

#include <string_view>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "intake/byte_source.h"
#include "intake/probe.h"

namespace texmint::intake {

// True for the extensions that have a header rule (png, jpg, jpeg, bmp, tga, dds).
bool has_probe_rule(std::string_view ext);

// How many bytes from the start the probe for `ext` reads first: all that most files need.
std::size_t first_read_size(std::string_view ext);

// Reads `source` from its current position (the file's start) by the rule for `ext`;
// `file_size`, when known, lets a rule tell a header that claims more than the file holds.
HeaderFacts probe_open_file(ByteSource& source, std::string_view ext,
                            std::optional<std::uint64_t> file_size);

}  // namespace texmint::intake
