#include "convert_options.h"

#include <array>
#include <cstdio>

namespace texmint::cli {

namespace {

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

std::optional<std::string> apply_option(std::string_view command_name, ConvertCommand& command,
                                        const std::string& name, const std::string& value) {
    const std::string prefix = std::string(command_name) + ": ";
    for (const ValueOption& option : value_options()) {
        if (option.name != name) continue;
        bool accepted = option.accepted.empty();
        for (std::string_view allowed : option.accepted) accepted = accepted || value == allowed;
        if (!accepted) {
            return prefix + name + " takes one of " + joined(option.accepted) + ", not '" + value +
                   "'";
        }
        option.apply(command, value);
        if (name == "--resolution" && !read_resolution(value, command.settings)) {
            return prefix +
                   "--resolution takes original, 512, 1024, 2048, 4096, pow2 or "
                   "WIDTHxHEIGHT, not '" +
                   value + "'";
        }
        if (name == "--output-dir" && value.empty()) return prefix + "--output-dir needs a folder";
        return std::nullopt;
    }
    return prefix + "unknown option '" + name + "'";
}

}  // namespace

std::optional<ConvertCommand> parse_convert_command(std::string_view name,
                                                    const Arguments& arguments,
                                                    std::string& problem) {
    const std::string prefix = std::string(name) + ": ";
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
            std::string option = word.substr(0, equals);
            std::optional<std::string> value;
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (!value) {
                problem = prefix + option + " needs a value";
                return std::nullopt;
            }
            if (auto error = apply_option(name, command, option, *value)) {
                problem = *error;
                return std::nullopt;
            }
        }
    }
    if (command.paths.empty()) problem = std::string(name) + " needs at least one file or folder";
    if (command.options.output_mode == "custom" && !command.options.custom_output_dir) {
        problem = prefix + "--output custom needs --output-dir FOLDER";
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
        if (command.alpha != "auto") texture.has_alpha = command.alpha == "yes";
        textures.push_back(std::move(texture));
    }
    return textures;
}

}  // namespace texmint::cli
