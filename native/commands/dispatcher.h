// The command dispatcher: the one door from the window and the command line to the
// program's three commands. Both faces call the same functions.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/result.h"

namespace texmint::commands {

// How the shell must run a command.
enum class CommandKind {
    kMainThread,  // scan_paths: run to completion on the thread that received it
    kBackground,  // generate_preview, inspect_textures, convert_textures: run on a worker
    kUnknown,     // not one of ours: the shell answers with its own error
};

// Looks the name up exactly and case-sensitively.
CommandKind command_kind(std::string_view name);

// Reads the arguments and does the command's work, answering with the JSON result or
// one error string. Precondition: command_kind(name) != kUnknown.
Result<nlohmann::ordered_json> run_command(std::string_view name, const nlohmann::json& args);

// The shell's error for a name that is not one of the program's commands.
std::string unknown_command_error(std::string_view name);

}  // namespace texmint::commands
