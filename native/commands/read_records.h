// Reading the commands' arguments strictly: every listed key with exactly its JSON type,
// unknown keys ignored. The first fault fails the whole command with a sentence that names
// the command and the argument.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/result.h"
#include "records/records.h"

namespace texmint::commands {

struct ConvertArgs {
    std::vector<TextureInput> files;
    ConvertOptions options;
};

// scan_paths: `paths`, an array of strings.
Result<std::vector<std::string>> read_scan_args(const nlohmann::json& args);

// generate_preview: `path`, a string.
Result<std::string> read_preview_args(const nlohmann::json& args);

// inspect_textures: `paths`, an array of strings.
Result<std::vector<std::string>> read_inspect_args(const nlohmann::json& args);

// A command whose one argument is `path`, a string.
Result<std::string> read_path_arg(const nlohmann::json& args, std::string_view command);

// convert_textures (and plan_outputs, which takes the same arguments): `files` (array of
// TextureInput) first, then `options` (ConvertOptions).
Result<ConvertArgs> read_convert_args(const nlohmann::json& args,
                                      std::string_view command = "convert_textures");

}  // namespace texmint::commands
