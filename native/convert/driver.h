// convert_textures: a whole batch, texture by texture, with the external engine.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "commands/records.h"
#include "platform/result.h"

namespace texmint::convert {

// Called after each texture with how many are done and the total (the command line's bar).
using ProgressFn = std::function<void(std::size_t done, std::size_t total)>;

// Locates the engine, converts every texture in order and reports each one as converted,
// failed or skipped. Fails as a whole only when the engine cannot be located.
Result<ConvertReport> convert_textures(const std::vector<TextureInput>& files,
                                       const ConvertOptions& options,
                                       const ProgressFn& progress = {});

}  // namespace texmint::convert
