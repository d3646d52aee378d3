// inspect_textures: what the pixels of files say about transparency, with the header's size.
#pragma once

#include <string>
#include <vector>

#include "records/records.h"

namespace texmint::intake {

// One InspectedTexture per path, in order: `hasAlpha` from checked_alpha (null when the
// pixels cannot be read), `width` and `height` from probe_header: the answers the conversion
// reaches; `problem` when the file cannot be read, is not a regular file, or is no 2D texture
// (its pixels are then not read). Files are read side by side. Never fails.
std::vector<InspectedTexture> inspect_textures(const std::vector<std::string>& paths);

// The lower-case extension of a path text, without the dot; empty when there is none.
std::string extension_of_text(const std::string& path);

}  // namespace texmint::intake
