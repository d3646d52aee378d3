// texmint convert [options] PATH...: scans the paths, converts every texture found with
// the chosen settings, and prints the report (or its JSON). A progress bar goes to
// standard error while it runs, when that is a terminal.
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "commands/write_records.h"
#include "convert/driver.h"
#include "intake/scan.h"
#include "subcommands.h"

namespace texmint::cli {

namespace {

struct ConvertCommand {
    ConvertOptions options{
        .output_mode = "dds-folder", .existing_mode = "rename", .custom_output_dir = {}};
    TextureInput settings{.path = {},
                          .type = "unclassified",
                          .has_alpha = {},
                          .resolution = "original",
                          .custom_width = 0,
                          .custom_height = 0,
                          .compression = "auto"};
    std::string alpha = "auto";  // auto: the header's answer from the scan
    bool json = false;
    std::vector<std::string> paths;
};

// Each option with a value, the values it accepts (empty: any), and where the value goes.
struct ValueOption {
    std::string_view name;
    std::vector<std::string_view> accepted;
    void (*apply)(ConvertCommand& command, const std::string& value);
};

const std::array<ValueOption, 6>& value_options() {
    static const std::array<ValueOption, 6> options{{
        {"--output",
         {"dds-folder", "same", "custom"},
         [](ConvertCommand& c, const std::string& v) { c.options.output_mode = v; }},
        {"--output-dir",
         {},
         [](ConvertCommand& c, const std::string& v) {
             c.options.output_mode = "custom";
             c.options.custom_output_dir = v;
         }},
        {"--existing",
         {"rename", "replace", "skip"},
         [](ConvertCommand& c, const std::string& v) { c.options.existing_mode = v; }},
        {"--resolution",
         {},
         [](ConvertCommand& c, const std::string& v) { c.settings.resolution = v; }},
        {"--compression",
         {"auto", "bc1", "bc3"},
         [](ConvertCommand& c, const std::string& v) { c.settings.compression = v; }},
        {"--alpha",
         {"auto", "yes", "no"},
         [](ConvertCommand& c, const std::string& v) { c.alpha = v; }},
    }};
    return options;
}

std::string joined(const std::vector<std::string_view>& words) {
    std::string text;
    for (std::string_view word : words) text += (text.empty() ? "" : ", ") + std::string(word);
    return text;
}

// "original", "512" to "4096", "pow2", or WIDTHxHEIGHT for a custom size.
bool read_resolution(const std::string& text, TextureInput& settings) {
    for (std::string_view preset : {"original", "512", "1024", "2048", "4096", "pow2"}) {
        if (text == preset) return true;
    }
    unsigned long width = 0, height = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%lux%lu%c", &width, &height, &tail) != 2) return false;
    if (text.find_first_not_of("0123456789x") != std::string::npos) return false;
    if (width == 0 || height == 0 || width > 0xFFFFFFFFul || height > 0xFFFFFFFFul) return false;
    settings.resolution = "custom";
    settings.custom_width = static_cast<std::uint32_t>(width);
    settings.custom_height = static_cast<std::uint32_t>(height);
    return true;
}

std::optional<std::string> apply_option(ConvertCommand& command, const std::string& name,
                                        const std::string& value) {
    for (const ValueOption& option : value_options()) {
        if (option.name != name) continue;
        bool accepted = option.accepted.empty();
        for (std::string_view allowed : option.accepted) accepted = accepted || value == allowed;
        if (!accepted) {
            return "convert: " + name + " takes one of " + joined(option.accepted) + ", not '" +
                   value + "'";
        }
        option.apply(command, value);
        if (name == "--resolution" && !read_resolution(value, command.settings)) {
            return "convert: --resolution takes original, 512, 1024, 2048, 4096, pow2 or "
                   "WIDTHxHEIGHT, not '" +
                   value + "'";
        }
        if (name == "--output-dir" && value.empty()) return "convert: --output-dir needs a folder";
        return std::nullopt;
    }
    return "convert: unknown option '" + name + "'";
}

// Options come first; "--" ends them. Values follow their option as the next word or
// after "=".
std::optional<ConvertCommand> parse(const Arguments& arguments, std::string& problem) {
    ConvertCommand command;
    bool options_done = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (options_done || word.size() < 2 || word[0] != '-') {
            command.paths.push_back(word);
        } else if (word == "--") {
            options_done = true;
        } else if (word == "--json") {
            command.json = true;
        } else {
            std::size_t equals = word.find('=');
            std::string name = word.substr(0, equals);
            std::optional<std::string> value;
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (!value) {
                problem = "convert: " + name + " needs a value";
                return std::nullopt;
            }
            if (auto error = apply_option(command, name, *value)) {
                problem = *error;
                return std::nullopt;
            }
        }
    }
    if (command.paths.empty()) problem = "convert needs at least one file or folder";
    if (command.options.output_mode == "custom" && !command.options.custom_output_dir) {
        problem = "convert: --output custom needs --output-dir FOLDER";
    }
    if (!problem.empty()) return std::nullopt;
    return command;
}

std::vector<TextureInput> textures_for(const ConvertCommand& command,
                                       const std::vector<ScannedTexture>& found) {
    std::vector<TextureInput> textures;
    for (const ScannedTexture& scanned : found) {
        TextureInput texture = command.settings;
        texture.path = scanned.path;
        if (command.alpha == "auto") texture.has_alpha = scanned.has_alpha;
        if (command.alpha != "auto") texture.has_alpha = command.alpha == "yes";
        textures.push_back(std::move(texture));
    }
    return textures;
}

bool stderr_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

// "[#########           ] 9/20", redrawn in place.
void draw_progress(std::size_t done, std::size_t total) {
    constexpr std::size_t kWidth = 30;
    std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
              << done << '/' << total << (done == total ? "\n" : "") << std::flush;
}

void print_report(const ConvertReport& report, std::ostream& out) {
    for (const ConvertOutput& output : report.outputs) {
        out << "converted  " << output.source << " -> " << output.output << "  ("
            << output.compression << ")\n";
    }
    for (const std::string& path : report.skipped) out << "skipped    " << path << '\n';
    for (const std::string& path : report.failed) out << "failed     " << path << '\n';
    out << report.message << '\n';
}

}  // namespace

int run_convert(const Arguments& arguments) {
    std::string problem;
    const std::optional<ConvertCommand> command = parse(arguments, problem);
    if (!command) return usage_error(problem);
    const std::vector<ScannedTexture> found = intake::scan_paths(command->paths);
    if (found.empty()) std::cerr << "texmint: no textures found in the given paths\n";
    convert::ProgressFn progress;
    if (stderr_is_terminal() && !found.empty()) progress = draw_progress;
    const auto report =
        convert::convert_textures(textures_for(*command, found), command->options, progress);
    if (!report) {
        std::cerr << report.error() << '\n';
        return kExitFailed;
    }
    if (command->json) {
        std::cout << commands::to_json(*report).dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace)
                  << '\n';
    } else {
        print_report(*report, std::cout);
    }
    return report->failed.empty() ? kExitOk : kExitFailed;
}

}  // namespace texmint::cli
