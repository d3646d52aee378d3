// texmint scan [--json] PATH...: what scan_paths finds, as a table or as its JSON result; what
// it met and could not take (a folder it could not read, a file that is not a regular one...)
// on standard error, each with its reason, and the exit status 1.
#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "commands/write_records.h"
#include "intake/scan.h"
#include "platform/cancel.h"
#include "platform/interrupts.h"
#include "platform/text.h"
#include "subcommands.h"
#include "terminal_text.h"

namespace texmint::cli {

namespace {

struct ScanOptions {
    bool json = false;
    std::vector<std::string> paths;
};

// Options come first; "--" ends them, so that a path may start with a dash.
Result<ScanOptions> parse(const Arguments& arguments) {
    ScanOptions options;
    bool options_done = false;
    for (const std::string& word : arguments) {
        if (!options_done && word == "--") {
            options_done = true;
        } else if (!options_done && word == "--json") {
            options.json = true;
        } else if (!options_done && word.size() > 1 && word[0] == '-') {
            return make_error("scan: unknown option '" + word + "'");
        } else {
            options.paths.push_back(word);
        }
    }
    if (options.paths.empty()) return make_error("scan needs at least one file or folder");
    return options;
}

std::string dimensions(const ScannedTexture& texture) {
    if (!texture.width || !texture.height) return "-";
    return std::to_string(*texture.width) + "x" + std::to_string(*texture.height);
}

std::string alpha(const AlphaKnowledge& has_alpha) {
    if (!has_alpha) return "unknown";
    return *has_alpha ? "yes" : "no";
}

void print_table(const std::vector<ScannedTexture>& textures, std::ostream& out) {
    std::vector<std::string> paths;
    std::size_t path_width = 4;
    for (const ScannedTexture& texture : textures) {
        paths.push_back(terminal_safe(texture.relative_path));
        path_width = std::max(path_width, paths.back().size());
    }
    auto row = [&](std::string_view path, std::string_view format, std::string_view size,
                   std::string_view dims, std::string_view has_alpha) {
        out << std::left << std::setw(static_cast<int>(path_width)) << path << "  " << std::setw(6)
            << format << "  " << std::right << std::setw(12) << size << "  " << std::left
            << std::setw(11) << dims << "  " << has_alpha << '\n';
    };
    row("PATH", "FORMAT", "SIZE", "DIMENSIONS", "ALPHA");
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const ScannedTexture& texture = textures[i];
        row(paths[i], terminal_safe(texture.ext), std::to_string(texture.size), dimensions(texture),
            alpha(texture.has_alpha));
    }
    out << textures.size() << (textures.size() == 1 ? " texture\n" : " textures\n");
}

}  // namespace

std::vector<OptionHelp> scan_options() {
    return {{"--json", "", "print the records scan_paths answers, as JSON"}};
}

int run_scan(const Arguments& arguments) {
    const auto options = parse(arguments);
    if (!options) return usage_error(options.error());
    platform::CancelSource cancel;
    const platform::InterruptCatcher interrupts(cancel);
    const std::optional<ScanResult> found = intake::scan_paths(options->paths, {&cancel, {}});
    if (!found) return interrupts.exit_status();
    report_problems(found->problems);
    if (options->json) {
        commands::write_json(std::cout, found->textures);
        std::cout << '\n';
    } else {
        print_table(found->textures, std::cout);
    }
    return found->problems.empty() ? kExitOk : kExitFailed;
}

}  // namespace texmint::cli
