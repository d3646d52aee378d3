// The command dispatcher: the one door from the window and the command line to the program's
// commands. Both faces call the same functions.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>
#include <vector>

#include "commands/conversions.h"
#include "platform/result.h"

namespace texmint::commands {

// How the shell must run a command.
enum class CommandKind {
    kMainThread,  // scan_paths, cancel_conversion, cancel_scan: run to completion where received
    kBackground,  // generate_preview, inspect_textures, convert_textures, …: run on a worker
    kUnknown,     // not one of ours: the shell answers with its own error
};

// Looks the name up exactly and case-sensitively.
CommandKind command_kind(std::string_view name);

// The names of all the program's commands, in a fixed order.
std::vector<std::string_view> command_names();

// What a command may use beyond its arguments; the face that serves the commands provides it.
struct CommandContext {
    // The conversions of this process: convert_textures registers itself, cancel_conversion
    // stops them. Without it nothing can be cancelled.
    Conversions* conversions = nullptr;
    // The fits of this process, likewise: fit_dictionary registers, cancel_fit stops them.
    Conversions* fits = nullptr;
    // Receives the payload of each progress event while the command runs: "convert-progress"
    // for convert_textures (from the batch's threads, one at a time), "fit-progress" for
    // fit_dictionary.
    std::function<void(const nlohmann::ordered_json&)> on_progress;
    // The scans of this process, kept as the conversions are: scan_paths registers itself,
    // cancel_scan stops them (the scan then answers nothing found: [] or, in detail, empty
    // lists and "cancelled": true).
    Conversions* scans = nullptr;
    // Receives the payload of each "scan-progress" event while scan_paths walks (from the
    // walking thread, about every 100 ms).
    std::function<void(const nlohmann::ordered_json&)> on_scan_progress;
    // The renderings of this process (generate_preview, generate_thumbnail, compare_textures
    // register while their engine runs), so that the face can end them when it closes.
    Conversions* renderings = nullptr;
};

// Reads the arguments and does the command's work, answering with the JSON result or
// one error string. Precondition: command_kind(name) != kUnknown.
Result<nlohmann::ordered_json> run_command(std::string_view name, const nlohmann::json& args,
                                           const CommandContext& context = {});

// The same, writing a successful result's JSON text to `out` (scan_paths streams its records
// as they are made, without building the whole tree first). On failure nothing is written.
Status run_command_to(std::ostream& out, std::string_view name, const nlohmann::json& args,
                      const CommandContext& context = {});

// The same, answering the result's JSON text.
Result<std::string> run_command_text(std::string_view name, const nlohmann::json& args,
                                     const CommandContext& context = {});

// The shell's error for a name that is not one of the program's commands.
std::string unknown_command_error(std::string_view name);

}  // namespace texmint::commands
