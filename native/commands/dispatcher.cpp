#include "commands/dispatcher.h"

#include <array>
#include <cassert>

#include "commands/read_records.h"
#include "commands/write_records.h"
#include "convert/driver.h"
#include "intake/inspect.h"
#include "intake/scan.h"
#include "platform/text.h"
#include "preview/preview.h"

namespace texmint::commands {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

Result<ordered_json> run_scan_paths(const json& args) {
    auto paths = read_scan_args(args);
    if (!paths) return Error{paths.error()};
    return to_json(intake::scan_paths(*paths));
}

Result<ordered_json> run_generate_preview(const json& args) {
    auto path = read_preview_args(args);
    if (!path) return Error{path.error()};
    auto png = preview::generate_preview(*path);
    if (!png) return Error{png.error()};
    return ordered_json(*png);
}

Result<ordered_json> run_inspect_textures(const json& args) {
    auto paths = read_inspect_args(args);
    if (!paths) return Error{paths.error()};
    return to_json(intake::inspect_textures(*paths));
}

Result<ordered_json> run_convert_textures(const json& args) {
    auto read = read_convert_args(args);
    if (!read) return Error{read.error()};
    auto report = convert::convert_textures(read->files, read->options);
    if (!report) return Error{report.error()};
    return to_json(*report);
}

struct Command {
    std::string_view name;
    CommandKind kind;
    Result<ordered_json> (*run)(const json& args);
};

constexpr std::array<Command, 4> kCommands{{
    {"scan_paths", CommandKind::kMainThread, run_scan_paths},
    {"generate_preview", CommandKind::kBackground, run_generate_preview},
    {"inspect_textures", CommandKind::kBackground, run_inspect_textures},
    {"convert_textures", CommandKind::kBackground, run_convert_textures},
}};

const Command* find_command(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

CommandKind command_kind(std::string_view name) {
    const Command* command = find_command(name);
    return command ? command->kind : CommandKind::kUnknown;
}

Result<ordered_json> run_command(std::string_view name, const json& args) {
    const Command* command = find_command(name);
    assert(command != nullptr);
    if (command == nullptr) return make_error(unknown_command_error(name));
    return command->run(args);
}

std::string unknown_command_error(std::string_view name) {
    return "Command " + platform::utf8_lossy(name) + " not found";
}

}  // namespace texmint::commands
