#include "commands/dispatcher.h"

#include <array>
#include <cassert>
#include <optional>
#include <sstream>

#include "commands/read_records.h"
#include "commands/write_records.h"
#include "convert/batch_plan.h"
#include "convert/driver.h"
#include "intake/inspect.h"
#include "intake/scan.h"
#include "platform/text.h"
#include "preview/preview.h"

namespace texmint::commands {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

Result<ordered_json> run_scan_paths(const json& args, const CommandContext&) {
    auto paths = read_scan_args(args);
    if (!paths) return paths.failure();
    return to_json(intake::scan_paths(*paths));
}

Result<ordered_json> run_generate_preview(const json& args, const CommandContext&) {
    auto path = read_preview_args(args);
    if (!path) return path.failure();
    auto png = preview::generate_preview(*path);
    if (!png) return png.failure();
    return ordered_json(*png);
}

Result<ordered_json> run_inspect_textures(const json& args, const CommandContext&) {
    auto paths = read_inspect_args(args);
    if (!paths) return paths.failure();
    return to_json(intake::inspect_textures(*paths));
}

Result<ordered_json> run_generate_thumbnail(const json& args, const CommandContext&) {
    auto path = read_path_arg(args, "generate_thumbnail");
    if (!path) return path.failure();
    auto png = preview::generate_thumbnail(*path);
    if (!png) return png.failure();
    return ordered_json(*png);
}

Result<ordered_json> run_convert_textures(const json& args, const CommandContext& context) {
    auto read = read_convert_args(args);
    if (!read) return read.failure();
    convert::BatchSettings settings;
    std::optional<Conversions::Running> running;
    if (context.conversions != nullptr) {
        running.emplace(*context.conversions);
        settings.cancel = &running->cancel();
    }
    if (context.on_progress) {
        settings.progress = [&context](const convert::TextureEnd& end) {
            context.on_progress(to_json(end));
        };
    }
    auto report = convert::convert_textures(read->files, read->options, settings);
    if (!report) return report.failure();
    return to_json(*report);
}

Result<ordered_json> run_plan_outputs(const json& args, const CommandContext&) {
    auto read = read_convert_args(args, "plan_outputs");
    if (!read) return read.failure();
    auto plans = convert::plan_outputs(read->files, read->options);
    if (!plans) return plans.failure();
    return to_json(*plans);
}

Result<ordered_json> run_cancel_conversion(const json&, const CommandContext& context) {
    const bool running = context.conversions != nullptr && context.conversions->cancel_all();
    return ordered_json(running);
}

struct Command {
    std::string_view name;
    CommandKind kind;
    Result<ordered_json> (*run)(const json& args, const CommandContext& context);
};

constexpr std::array<Command, 7> kCommands{{
    {"scan_paths", CommandKind::kMainThread, run_scan_paths},
    {"generate_preview", CommandKind::kBackground, run_generate_preview},
    {"inspect_textures", CommandKind::kBackground, run_inspect_textures},
    {"convert_textures", CommandKind::kBackground, run_convert_textures},
    {"cancel_conversion", CommandKind::kMainThread, run_cancel_conversion},
    {"generate_thumbnail", CommandKind::kBackground, run_generate_thumbnail},
    {"plan_outputs", CommandKind::kBackground, run_plan_outputs},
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

Result<ordered_json> run_command(std::string_view name, const json& args,
                                 const CommandContext& context) {
    const Command* command = find_command(name);
    assert(command != nullptr);
    if (command == nullptr) return make_error(unknown_command_error(name));
    return command->run(args, context);
}

Status run_command_to(std::ostream& out, std::string_view name, const json& args,
                      const CommandContext& context) {
    if (name == "scan_paths") {
        auto paths = read_scan_args(args);
        if (!paths) return paths.failure();
        write_json(out, intake::scan_paths(*paths));
        return Done{};
    }
    auto result = run_command(name, args, context);
    if (!result) return result.failure();
    out << result->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return Done{};
}

Result<std::string> run_command_text(std::string_view name, const json& args,
                                     const CommandContext& context) {
    std::ostringstream out;
    if (Status done = run_command_to(out, name, args, context); !done) return done.failure();
    return std::move(out).str();
}

std::string unknown_command_error(std::string_view name) {
    return "Command " + platform::utf8_lossy(name) + " not found";
}

}  // namespace texmint::commands
