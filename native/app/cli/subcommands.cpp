#include "subcommands.h"

#include "terminal_text.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>

#include "platform/text.h"
#include "table.h"

namespace texmint::cli {

namespace {

const std::array<Subcommand, 7> kSubcommands{{
    {"invoke", "[--] <command> <json-arguments | ->",
     "run one of the page's commands (scan_paths, cancel_scan, generate_preview, "
     "generate_thumbnail, inspect_textures, plan_outputs, convert_textures, cancel_conversion, "
     "compare_textures, read_dictionaries, fit_dictionary, cancel_fit) with JSON arguments (- "
     "reads them from standard input) and print the JSON result",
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
     "how near each mip level of a DDS result (DXT1, DXT3, DXT5, BC7, ATI1/BC4, ATI2/BC5, "
     "A8R8G8B8, X8R8G8B8, A8B8G8R8, A1R5G5B5, A8, L8 and other uncompressed formats, legacy "
     "or DX10 header) comes to its source: PSNR of the colour (averaged in linear light) and of "
     "the alpha where the result has alpha; the colour of ATI1/BC4, L8 and R8 is their one "
     "channel as grey (against the source's luminance), of ATI2/BC5 and R8G8 red and green as "
     "a normal map's x and y (against the source's vectors), and A8 has alpha alone",
     run_compare, compare_options},
    {"budget", "[--json] [--check] [convert options] PATH...",
     "per folder (one texture dictionary): the textures, the bytes convert with the same options "
     "would write, the graphics memory FiveM counts, and whether that is over 16 MiB; a file "
     "that cannot be read is named in its folder's row (exit status 1)",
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

void print_paragraph(std::ostream& out, std::string_view text, std::size_t indent,
                     std::size_t width) {
    const std::size_t room = width > indent + 20 ? width - indent : 20;
    for (const std::string& line : wrapped(text, room)) {
        out << std::string(indent, ' ') << line << '\n';
    }
}

namespace {

constexpr std::size_t kOptionIndent = 6;
constexpr std::size_t kWidestLeft = 20;  // wider names and values put their text below them

// "--name VALUE", broken after the "|" of a list of values where it does not fit `columns`.
std::vector<std::string> left_lines(const OptionHelp& option, std::size_t columns) {
    std::string text = option.name + (option.value.empty() ? "" : " " + option.value);
    std::vector<std::string> lines;
    while (text_columns(text) > columns) {
        std::size_t cut = text.rfind('|', columns);
        if (cut == std::string::npos || cut == 0) break;
        lines.push_back(text.substr(0, cut + 1));
        text = "    " + text.substr(cut + 1);
    }
    lines.push_back(text);
    return lines;
}

}  // namespace

void print_options(std::ostream& out, const std::vector<OptionHelp>& options, std::size_t width) {
    std::size_t left = 0;
    for (const OptionHelp& option : options) {
        const std::size_t own =
            text_columns(option.name) + (option.value.empty() ? 0 : 1 + text_columns(option.value));
        if (own <= kWidestLeft) left = std::max(left, own);
    }
    const std::size_t text_at = kOptionIndent + left + 2;
    const std::size_t room = width > text_at + 20 ? width - text_at : 20;
    const std::string indent(kOptionIndent, ' ');
    for (const OptionHelp& option : options) {
        const std::vector<std::string> heads =
            left_lines(option, width > kOptionIndent ? width - kOptionIndent : 1);
        const std::vector<std::string> lines = wrapped(option.description, room);
        std::size_t next = 0;
        if (heads.size() == 1 && text_columns(heads[0]) <= left) {
            out << indent << heads[0] << std::string(left - text_columns(heads[0]), ' ') << "  "
                << lines[next++] << '\n';
        } else {
            for (const std::string& head : heads) out << indent << head << '\n';
        }
        for (; next < lines.size(); ++next) out << std::string(text_at, ' ') << lines[next] << '\n';
    }
}

int usage_error(std::string_view message) {
    std::cerr << "texmint: " << terminal_safe(message)
              << "\nTry 'texmint --help' for more information.\n";
    return kExitUsage;
}

void report_problems(const std::vector<ScanProblem>& problems) {
    // One write: standard error is unbuffered, and a walk may meet thousands.
    std::string text;
    for (const ScanProblem& problem : problems) {
        const std::string& path = problem.raw_path.empty() ? problem.path : problem.raw_path;
        text += "texmint: " + terminal_safe(path) + ": " + terminal_safe(problem.reason) + '\n';
    }
    std::cerr << text;
}

}  // namespace texmint::cli
