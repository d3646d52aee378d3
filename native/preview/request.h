// generate_preview with the engine's location handed in, so the whole request can be
// exercised with an engine of the caller's choosing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/result.h"

namespace texmint::preview {

using EngineLocator = std::function<Result<std::filesystem::path>()>;

// The steps of generate_preview: the file must exist, the engine is located (only then),
// the cache folder is made private, a cached PNG is answered at once, else one render.
Result<std::string> generate_preview_with(const std::string& path, const EngineLocator& locate);

}  // namespace texmint::preview
