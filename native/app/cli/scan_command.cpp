// texmint scan [--json] PATH...: what scan_paths finds, as a table or as its JSON result; what
// it met and could not take (a folder it could not read, a file that is not a regular one...)
// on standard error, each with its reason, and the exit status 1.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "commands/write_records.h"
#include "intake/scan.h"
#include "platform/cancel.h"
#include "platform/interrupts.h"
#include "platform/text.h"
#include "subcommands.h"
#include "table.h"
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

// One row per texture in path order; the paths give way to fit the width.
void print_table(const std::vector<ScannedTexture>& found, std::ostream& out) {
    std::vector<ScannedTexture> textures;
    textures.reserve(found.size());
    for (std::size_t i : path_order(
             found.size(), [&](std::size_t i) -> std::string_view { return found[i].path; })) {
        textures.push_back(found[i]);
    }
    const std::vector<Column> columns = {{"PATH", Column::Align::kLeft, true},
                                         {"FORMAT"},
                                         {"SIZE", Column::Align::kRight},
                                         {"DIMENSIONS"},
                                         {"ALPHA"}};
    std::vector<Row> rows;
    for (const ScannedTexture& texture : textures) {
        rows.push_back({terminal_safe(texture.relative_path), terminal_safe(texture.ext),
                        std::to_string(texture.size), dimensions(texture),
                        alpha(texture.has_alpha)});
    }
    print_table(out, columns, rows, output_width());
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
