#include "subcommands.h"

#include "terminal_text.h"

#include <algorithm>
#include <array>
#include <iostream>

namespace texmint::cli {

namespace {

const std::array<Subcommand, 7> kSubcommands{{
    {"invoke", "[--] <command> <json-arguments | ->",
     "run one of the page's commands (scan_paths, generate_preview, generate_thumbnail, "
     "inspect_textures, convert_textures, cancel_conversion, compare_textures) with JSON arguments "
     "(- reads them "
     "from standard input) and print the JSON result",
     run_invoke, nullptr},
    {"scan", "[--json] PATH...", "list the textures in files and folders with their header facts",
     run_scan, scan_options},
    {"convert", "[options] PATH...",
     "convert the textures in files and folders to DDS and print the report; Ctrl-C cancels "
     "(textures not yet done are left as they were)",
     run_convert, convert_options},
    {"preview", "[--] FILE", "render a TGA or DDS file to a cached PNG and print its path",
     run_preview, nullptr},
    {"compare", "[--json] [--] SOURCE RESULT.dds",
     "how near each mip level of a DDS result comes to its source: PSNR of the colour (averaged "
     "in linear light) and of the alpha",
     run_compare, compare_options},
    {"budget", "[--json] [convert options] PATH...",
     "per folder (one texture dictionary): the textures, the bytes convert with the same options "
     "would write, the graphics memory FiveM counts, and whether that is over 16 MiB",
     run_budget, budget_options},
    {"ytd", "list|unpack|pack|fit ...",
     "texture dictionaries (.ytd): list them, unpack them to DDS files, pack textures into one, "
     "fit one within FiveM's 16 MiB (texmint ytd ACTION --help for each)",
     run_ytd, ytd_options},
}};

}  // namespace

std::span<const Subcommand> subcommands() {
    return kSubcommands;
}

void print_options(std::ostream& out, const std::vector<OptionHelp>& options) {
    std::size_t width = 0;
    for (const OptionHelp& option : options) {
        width = std::max(width,
                         option.name.size() + (option.value.empty() ? 0 : 1) + option.value.size());
    }
    for (const OptionHelp& option : options) {
        std::string left = option.name + (option.value.empty() ? "" : " " + option.value);
        left.resize(width, ' ');
        out << "      " << left << "  " << option.description << '\n';
    }
}

int usage_error(std::string_view message) {
    std::cerr << "texmint: " << terminal_safe(message)
              << "\nTry 'texmint --help' for more information.\n";
    return kExitUsage;
}

void report_problems(const std::vector<ScanProblem>& problems) {
    for (const ScanProblem& problem : problems) {
        std::cerr << "texmint: " << terminal_safe(problem.path) << ": "
                  << terminal_safe(problem.reason) << '\n';
    }
}

}  // namespace texmint::cli
