// generate_preview: a cached PNG rendering of a TGA or DDS file.
#pragma once

#include <string>

#include "platform/result.h"

namespace texmint::preview {

// Answers with the absolute path of a PNG showing `path`, rendered by the engine into the
// preview cache, or with the user's words for why there is none.
Result<std::string> generate_preview(const std::string& path);

}  // namespace texmint::preview
