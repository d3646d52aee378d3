// Reading the commands' arguments strictly: every listed key with exactly its JSON type,
// unknown keys ignored. The first fault fails the whole command with a sentence that names
// the command and the argument.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "records/records.h"

namespace texmint::commands {

struct ConvertArgs {
    std::vector<TextureInput> files;
    ConvertOptions options;
};

struct ScanArgs {
    std::vector<std::string> paths;
    bool detail = false;  // answer {textures, dictionaries, problems} rather than the textures
};

// scan_paths: `paths`, an array of strings; `detail`, true or false (missing: false).
Result<ScanArgs> read_scan_args(const nlohmann::json& args);

// generate_preview: `path`, a string.
Result<std::string> read_preview_args(const nlohmann::json& args);

struct InspectArgs {
    std::vector<std::string> paths;
    bool mips = false;  // also what "auto" makes of each file's mipmaps
};

// inspect_textures: `paths`, an array of strings; `mips`, true or false (optional).
Result<InspectArgs> read_inspect_args(const nlohmann::json& args);

struct CompareArgs {
    std::string source;
    std::string result;
};

// compare_textures: `source` and `result`, strings.
Result<CompareArgs> read_compare_args(const nlohmann::json& args);

// A command whose one argument is `path`, a string.
Result<std::string> read_path_arg(const nlohmann::json& args, std::string_view command);

// A command whose argument `paths` is an array of strings.
Result<std::vector<std::string>> read_paths_arg(const nlohmann::json& args,
                                                std::string_view command);

// generate_preview and generate_thumbnail: `path`, a string, and `texture`, a string or null
// (missing: null): the name of a texture of the dictionary at `path`.
struct RenderArgs {
    std::string path;
    std::optional<std::string> texture;
};
Result<RenderArgs> read_render_args(const nlohmann::json& args, std::string_view command);

// Where fit_dictionary writes: "fitted" beside the source, "custom" (customOutputDir) or
// "in-place". Any other text: "fitted".
enum class FitOutput { kFitted, kCustom, kInPlace };

struct FitArgs {
    std::string path;
    std::uint64_t limit = 0;  // bytes
    FitOutput output = FitOutput::kFitted;
    std::optional<std::string> custom_output_dir;
};

// fit_dictionary: `path` (a string), `limitMiB` (a number above 0, at most 1048576; missing or
// null: 16), `output` (a string), `customOutputDir` (a string or null; missing: null).
Result<FitArgs> read_fit_args(const nlohmann::json& args);

// convert_textures (and plan_outputs, which takes the same arguments): `files` (array of
// TextureInput) first, then `options` (ConvertOptions).
Result<ConvertArgs> read_convert_args(const nlohmann::json& args,
                                      std::string_view command = "convert_textures");

}  // namespace texmint::commands
