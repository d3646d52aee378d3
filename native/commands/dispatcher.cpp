#include "commands/dispatcher.h"

#include <array>
#include <cassert>
#include <filesystem>
#include <optional>
#include <sstream>

#include "commands/read_records.h"
#include "commands/write_records.h"
#include "convert/batch_plan.h"
#include "convert/driver.h"
#include "convert/mip_decision.h"
#include "intake/inspect.h"
#include "intake/scan.h"
#include "platform/parallel.h"
#include "platform/text.h"
#include "preview/preview.h"
#include "runner/engine.h"
#include "ytd/fit_file.h"
#include "ytd/pack_folders.h"
#include "ytd/read_dictionary.h"

namespace texmint::commands {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Runs the scan with the context's cancellation and progress. A cancelled scan has found
// nothing (what it met so far is not all there is).
ScanResult scan(const ScanArgs& args, const CommandContext& context) {
    intake::ScanSettings settings;
    std::optional<Conversions::Running> running;
    if (context.scans != nullptr) {
        running.emplace(*context.scans);
        settings.cancel = &running->cancel();
    }
    if (context.on_scan_progress) {
        settings.progress = [&context](const intake::ScanCounts& counts) {
            context.on_scan_progress(to_json(counts));
        };
    }
    std::optional<ScanResult> found = intake::scan_paths(args.paths, settings);
    if (!found) return ScanResult{{}, {}, {}, true};
    return std::move(*found);
}

// A rendering registered with the context's renderings while it runs, so that closing the
// window can end its engine; nothing to register without them.
class Rendering {
  public:
    explicit Rendering(const CommandContext& context) {
        if (context.renderings != nullptr) running_.emplace(*context.renderings);
    }
    const platform::CancelSource* cancel() const {
        return running_ ? &running_->cancel() : nullptr;
    }

  private:
    std::optional<Conversions::Running> running_;
};

Result<ordered_json> run_scan_paths(const json& args, const CommandContext& context) {
    auto read = read_scan_args(args);
    if (!read) return read.failure();
    const ScanResult found = scan(*read, context);
    if (read->detail) return to_json(found);
    return to_json(found.textures);
}

Result<ordered_json> run_generate_preview(const json& args, const CommandContext& context) {
    auto read = read_render_args(args, "generate_preview");
    if (!read) return read.failure();
    const Rendering rendering(context);
    auto png = preview::generate_preview(read->path, read->texture, rendering.cancel());
    if (!png) return png.failure();
    return ordered_json(*png);
}

Result<ordered_json> run_inspect_textures(const json& args, const CommandContext&) {
    auto read = read_inspect_args(args);
    if (!read) return read.failure();
    std::vector<InspectedTexture> found = intake::inspect_textures(read->paths);
    if (read->mips) {
        platform::for_each_index(found.size(), platform::reading_threads(), [&](std::size_t i) {
            found[i].mips = convert::mips_by_type(found[i].path, found[i].has_alpha);
        });
    }
    return to_json(found);
}

Result<ordered_json> run_generate_thumbnail(const json& args, const CommandContext& context) {
    auto read = read_render_args(args, "generate_thumbnail");
    if (!read) return read.failure();
    const Rendering rendering(context);
    auto png = preview::generate_thumbnail(read->path, read->texture, rendering.cancel());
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
    auto report = read->options.pack == PackMode::kYtd
                      ? ytd::convert_into_dictionaries(runner::locate_engine(), read->files,
                                                       read->options, settings)
                      : convert::convert_textures(read->files, read->options, settings);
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

Result<ordered_json> run_compare_textures(const json& args, const CommandContext& context) {
    auto read = read_compare_args(args);
    if (!read) return read.failure();
    const Rendering rendering(context);
    auto comparison =
        preview::compare_textures(read->source, read->result, true, rendering.cancel());
    if (!comparison) return comparison.failure();
    return to_json(*comparison);
}

Result<ordered_json> run_cancel_conversion(const json&, const CommandContext& context) {
    const bool running = context.conversions != nullptr && context.conversions->cancel_all();
    return ordered_json(running);
}

Result<ordered_json> run_read_dictionaries(const json& args, const CommandContext&) {
    auto paths = read_paths_arg(args, "read_dictionaries");
    if (!paths) return paths.failure();
    ordered_json records = ordered_json::array();
    for (const std::string& path : *paths) {
        const std::filesystem::path file = platform::path_from_text(path);
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
        const std::optional<std::uint64_t> size =
            ec ? std::nullopt : std::optional<std::uint64_t>(bytes);
        records.push_back(dictionary_facts_json(path, ytd::read_dictionary_file(file), size));
    }
    return records;
}

Result<ordered_json> run_fit_dictionary(const json& args, const CommandContext& context) {
    auto read = read_fit_args(args);
    if (!read) return read.failure();
    ytd::FitFileSettings settings;
    settings.limit = read->limit;
    if (read->output == FitOutput::kInPlace) {
        settings.destination = ytd::FitDestination::kInPlace;
    } else if (read->output == FitOutput::kCustom) {
        if (!read->custom_output_dir || read->custom_output_dir->empty()) {
            return make_error("Choose an output folder first.");
        }
        settings.destination = ytd::FitDestination::kFolder;
        settings.folder = platform::path_from_text(*read->custom_output_dir);
    }
    std::optional<Conversions::Running> running;
    if (context.fits != nullptr) {
        running.emplace(*context.fits);
        settings.cancel = &running->cancel();
    }
    if (context.on_progress) {
        settings.stage = [&context, &read](ytd::FitStage stage) {
            context.on_progress(fit_progress_json(read->path, stage));
        };
    }
    settings.engine = runner::locate_engine();
    auto report = ytd::fit_file(platform::path_from_text(read->path), settings);
    if (!report) return report.failure();
    return to_json(read->path, read->limit, *report);
}

Result<ordered_json> run_cancel_fit(const json&, const CommandContext& context) {
    return ordered_json(context.fits != nullptr && context.fits->cancel_all());
}

Result<ordered_json> run_cancel_scan(const json&, const CommandContext& context) {
    const bool running = context.scans != nullptr && context.scans->cancel_all();
    return ordered_json(running);
}

struct Command {
    std::string_view name;
    CommandKind kind;
    Result<ordered_json> (*run)(const json& args, const CommandContext& context);
};

constexpr std::array<Command, 12> kCommands{{
    {"scan_paths", CommandKind::kMainThread, run_scan_paths},
    {"generate_preview", CommandKind::kBackground, run_generate_preview},
    {"inspect_textures", CommandKind::kBackground, run_inspect_textures},
    {"convert_textures", CommandKind::kBackground, run_convert_textures},
    {"cancel_conversion", CommandKind::kMainThread, run_cancel_conversion},
    {"generate_thumbnail", CommandKind::kBackground, run_generate_thumbnail},
    {"plan_outputs", CommandKind::kBackground, run_plan_outputs},
    {"compare_textures", CommandKind::kBackground, run_compare_textures},
    {"cancel_scan", CommandKind::kMainThread, run_cancel_scan},
    {"read_dictionaries", CommandKind::kBackground, run_read_dictionaries},
    {"fit_dictionary", CommandKind::kBackground, run_fit_dictionary},
    {"cancel_fit", CommandKind::kMainThread, run_cancel_fit},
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

std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const Command& command : kCommands) names.push_back(command.name);
    return names;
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
        auto read = read_scan_args(args);
        if (!read) return read.failure();
        const ScanResult found = scan(*read, context);
        if (read->detail) {
            write_json(out, found);
        } else {
            write_json(out, found.textures);
        }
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
