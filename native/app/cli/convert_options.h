// The conversion options of the command line, shared by `convert` and `budget`: the same
// words set the same TextureInput settings and ConvertOptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/records.h"
#include "subcommands.h"

namespace texmint::cli {

struct ConvertCommand {
    ConvertOptions options{
        .output_mode = "dds-folder", .existing_mode = "rename", .custom_output_dir = {}};
    TextureInput settings{.path = {},
                          .type = "unclassified",
                          .has_alpha = {},
                          .resolution = "original",
                          .custom_width = 0,
                          .custom_height = 0,
                          .compression = "auto"};
    std::string alpha = "auto";  // auto: the conversion reads the file's pixels or header
    bool json = false;
    std::vector<std::string> paths;
};

// Reads the words after the subcommand `name` (for the messages); nothing, with `problem`
// set, when they are wrong. Options come first; "--" ends them; values follow their option
// as the next word or after "=".
std::optional<ConvertCommand> parse_convert_command(std::string_view name,
                                                    const Arguments& arguments,
                                                    std::string& problem);

// One TextureInput per texture found, with the command's settings; the alpha verdict is left
// unknown with --alpha auto, so that the conversion decides it from the file itself.
std::vector<TextureInput> textures_for(const ConvertCommand& command,
                                       const std::vector<ScannedTexture>& found);

}  // namespace texmint::cli
