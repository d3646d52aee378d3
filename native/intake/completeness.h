// Whether a file holds all the data its structure declares, as far as can be told without
// decoding it: a texture cut short (a download or copy that stopped) is told from a whole one
// before anything tries to convert it.
#pragma once

#include <filesystem>

namespace texmint::intake {

// False when the file cannot be read or is empty, or it is plainly cut short: a PNG whose
// chunks do not run to IEND within the file, a JPEG that does not end with its end-of-image
// marker (within its last 4 KiB: some writers pad after it). The format is told by the first
// bytes, as the engine tells it. True for whole files and for the other formats, whose pixel
// data the pixel check reads.
bool looks_complete(const std::filesystem::path& path);

}  // namespace texmint::intake
