// texmint compare SOURCE RESULT.dds [--json]: how near each level of a DDS result comes to its
// source (PSNR of the colour, and of the alpha where the result has one), as a table or as the
// JSON record compare_textures answers (without renderings). For a result of one or two channels
// (or alpha alone) a line says what its colour figure measures.
#include <cstdio>
#include <iostream>

#include "commands/write_records.h"
#include "preview/compare.h"
#include "subcommands.h"
#include "terminal_text.h"

namespace texmint::cli {

namespace {

std::string figure(const std::optional<double>& psnr) {
    if (!psnr) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", *psnr);
    return text;
}

// What the colour figure of a result with these channels measures; nothing for red, green and
// blue.
const char* colour_meaning(preview::ColourChannels channels) {
    switch (channels) {
        case preview::ColourChannels::kGrey:
            return "colour: its one channel as grey, against the source's luminance";
        case preview::ColourChannels::kNormalXy:
            return "colour: red and green as a normal map's x and y, against the source's vectors";
        case preview::ColourChannels::kNone:
            return "colour: none (alpha only)";
        default:
            return nullptr;
    }
}

void print_table(const preview::Comparison& comparison, std::ostream& out) {
    out << "source " << terminal_safe(comparison.source) << " (" << comparison.source_width << "x"
        << comparison.source_height << "), result " << terminal_safe(comparison.result) << " ("
        << comparison.format << ")\n";
    if (const char* meaning = colour_meaning(comparison.colour)) out << meaning << '\n';
    char line[96];
    std::snprintf(line, sizeof line, "%-6s %-12s %12s %12s\n", "LEVEL", "SIZE", "COLOUR PSNR",
                  "ALPHA PSNR");
    out << line;
    for (const preview::LevelComparison& level : comparison.levels) {
        const std::string size = std::to_string(level.width) + "x" + std::to_string(level.height);
        std::snprintf(line, sizeof line, "%-6u %-12s %12s %12s\n", level.level, size.c_str(),
                      figure(level.colour_psnr).c_str(), figure(level.alpha_psnr).c_str());
        out << line;
    }
}

}  // namespace

std::vector<OptionHelp> compare_options() {
    return {{"--json", "", "print the JSON record compare_textures answers"}};
}

int run_compare(const Arguments& arguments) {
    bool json = false;
    std::vector<std::string> files;
    bool options_done = false;  // "--" ends them, so that a path may start with a dash
    for (const std::string& word : arguments) {
        if (options_done) {
            files.push_back(word);
        } else if (word == "--") {
            options_done = true;
        } else if (word == "--json") {
            json = true;
        } else if (word.size() > 1 && word[0] == '-') {
            return usage_error("compare: unknown option '" + word + "'");
        } else {
            files.push_back(word);
        }
    }
    if (files.size() != 2) return usage_error("compare takes a source and a DDS result");
    const auto comparison = preview::compare_textures(files[0], files[1], false);
    if (!comparison) {
        std::cerr << terminal_safe(comparison.error()) << '\n';
        return kExitFailed;
    }
    if (json) {
        std::cout << commands::to_json(*comparison)
                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n';
    } else {
        print_table(*comparison, std::cout);
    }
    return kExitOk;
}

}  // namespace texmint::cli
