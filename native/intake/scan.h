// Expanding dropped or chosen paths into the supported texture files below them.
#pragma once

#include <string>
#include <vector>

#include "records/records.h"

namespace texmint::intake {

// Walks folders recursively and lists every png, jpg, jpeg, tga, bmp and dds file with its
// header facts, in the order given and the order folders list. Never fails: whatever
// cannot be read is left out in silence.
std::vector<ScannedTexture> scan_paths(const std::vector<std::string>& paths);

}  // namespace texmint::intake
