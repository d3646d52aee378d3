// The batch loop behind convert_textures, with the engine's location handed in, and
// the report's one-line summary.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/records.h"
#include "convert/driver.h"
#include "platform/result.h"

namespace texmint::convert {

// "{} converted · {} skipped · {} failed"
std::string summary_message(std::size_t converted, std::size_t skipped, std::size_t failed);

// Converts every texture in order with `engine` (the outcome of locating it); fails as
// a whole, touching nothing, when the engine was not found.
Result<ConvertReport> convert_batch(const Result<std::filesystem::path>& engine,
                                    const std::vector<TextureInput>& files,
                                    const ConvertOptions& options, const ProgressFn& progress = {});

}  // namespace texmint::convert
