// texmint ytd list|unpack|pack|fit: texture dictionaries (.ytd) from the command line. Each
// action is one function with its own table of options (the help is printed from them).
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "budget/pages.h"
#include "commands/write_records.h"
#include "convert_options.h"
#include "platform/interrupts.h"
#include "platform/text.h"
#include "runner/engine.h"
#include "subcommands.h"
#include "table.h"
#include "terminal_text.h"
#include "ytd/fit_file.h"
#include "ytd/pack.h"
#include "ytd/read_dictionary.h"
#include "ytd/save_dictionary.h"
#include "ytd/unpack.h"

namespace texmint::cli {
namespace {

namespace fs = std::filesystem;

// The words of one action, read: its paths, and each option's value ("" for a flag).
struct ActionWords {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;

    std::optional<std::string> value(std::string_view name) const {
        std::optional<std::string> found;
        for (const auto& [option, value] : options) {
            if (option == name) found = value;
        }
        return found;
    }
    bool has(std::string_view name) const { return value(name).has_value(); }
};

struct ActionOption {
    std::string name;   // "--json"; an alias after a comma: "-o,--output"
    std::string value;  // empty for a flag
    std::string description;
};

struct Action {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    std::vector<ActionOption> options;
    int (*run)(const ActionWords& words);
};

std::string mebibytes(std::uint64_t bytes) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << double(bytes) / (1024.0 * 1024.0) << " MiB";
    return text.str();
}

std::string readable(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    std::ostringstream text;
    const bool mebi = bytes >= 1024 * 1024;
    text << std::fixed << std::setprecision(1) << double(bytes) / (mebi ? 1048576.0 : 1024.0)
         << (mebi ? " MiB" : " KiB");
    return text.str();
}

// "16 MiB", "15.50 MiB".
std::string limit_text(std::uint64_t limit) {
    if (limit % (1024 * 1024) == 0) return std::to_string(limit >> 20) + " MiB";
    return mebibytes(limit);
}

std::string verdict(std::uint64_t graphics, std::uint64_t limit = budget::kDictionaryLimit) {
    return graphics > limit ? "over " + limit_text(limit) : "ok";
}

std::string size_text(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

int failed(const std::string& message) {
    std::cerr << "texmint: " << terminal_safe(message) << '\n';
    return kExitFailed;
}

// ---- list -------------------------------------------------------------------------------

void print_dictionary(const std::string& path, const ytd::Dictionary& dictionary) {
    const std::size_t count = dictionary.textures.size();
    std::cout << terminal_safe(path) << "  " << count << (count == 1 ? " texture" : " textures")
              << "  system " << readable(dictionary.system_bytes) << "  graphics "
              << mebibytes(dictionary.graphics_bytes) << "  " << verdict(dictionary.graphics_bytes)
              << '\n';
    if (count == 0) return;
    std::vector<std::string> names;
    std::size_t name_width = 4;
    for (const auto& texture : dictionary.textures) {
        names.push_back(terminal_safe(texture.name));
        name_width = std::max(name_width, names.back().size());
    }
    const auto row = [&](std::string_view name, std::string_view size, std::string_view format,
                         std::string_view levels, std::string_view bytes) {
        std::cout << "  " << std::left << std::setw(static_cast<int>(name_width)) << name
                  << std::right << std::setw(11) << size << std::setw(10) << format << std::setw(8)
                  << levels << std::setw(11) << bytes << '\n';
    };
    row("NAME", "SIZE", "FORMAT", "LEVELS", "BYTES");
    for (std::size_t i = 0; i < count; ++i) {
        const auto& texture = dictionary.textures[i];
        row(names[i], size_text(texture.width, texture.height), ytd::facts_of(texture.format).name,
            std::to_string(texture.levels), readable(texture.data.size));
    }
}

int run_list(const ActionWords& words) {
    const bool json = words.has("--json");
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    bool all_read = true;
    for (const std::string& path : words.paths) {
        const auto dictionary = ytd::read_dictionary_file(platform::path_from_text(path));
        if (!dictionary) {
            failed(dictionary.error());
            all_read = false;
            continue;
        }
        if (json) {
            list.push_back(commands::to_json(path, *dictionary));
        } else {
            print_dictionary(path, *dictionary);
        }
    }
    if (json)
        std::cout << list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return all_read ? kExitOk : kExitFailed;
}

// ---- unpack -----------------------------------------------------------------------------

std::optional<ExistingMode> existing_mode(const ActionWords& words, std::string& error) {
    const auto text = words.value("--existing");
    if (!text) return ExistingMode::kRename;
    if (const auto mode = find_choice(kExistingModes, *text)) return mode;
    error = "--existing takes rename|replace|skip, not '" + *text + "'";
    return std::nullopt;
}

int run_unpack(const ActionWords& words) {
    if (words.paths.size() != 1) return usage_error("ytd unpack takes one .ytd file");
    std::string error;
    const auto mode = existing_mode(words, error);
    if (!mode) return usage_error("ytd unpack: " + error);
    const fs::path source = platform::path_from_text(words.paths.front());
    const auto dictionary = ytd::read_dictionary_file(source);
    if (!dictionary) return failed(dictionary.error());
    const auto folder = words.value("-o");
    const fs::path into =
        folder ? platform::path_from_text(*folder) : ytd::default_unpack_folder(source);
    platform::CancelSource cancel;
    const platform::InterruptCatcher interrupts(cancel);
    const auto unpacked = ytd::unpack_dictionary(*dictionary, into, {*mode, &cancel, {}});
    if (interrupts.exit_status() != 0) return interrupts.exit_status();
    if (!unpacked) return failed(unpacked.error());
    std::size_t written = 0;
    for (const ytd::UnpackedTexture& texture : *unpacked) {
        const std::string file = terminal_safe(platform::path_text_lossy(texture.file));
        if (texture.skipped) {
            std::cout << "skipped    " << file << " (exists)\n";
            continue;
        }
        ++written;
        if (texture.renamed) {
            std::cout << "renamed    \"" << terminal_safe(texture.name) << "\" -> " << file << '\n';
        } else {
            std::cout << "wrote      " << file << '\n';
        }
    }
    std::cout << written << (written == 1 ? " texture" : " textures") << " unpacked into "
              << terminal_safe(platform::path_text_lossy(into)) << '\n';
    return kExitOk;
}

// ---- pack -------------------------------------------------------------------------------

int run_pack(const ActionWords& words) {
    const auto output = words.value("-o");
    if (!output || output->empty()) return usage_error("ytd pack needs -o OUT.ytd");
    std::string error;
    const auto mode = existing_mode(words, error);
    if (!mode) return usage_error("ytd pack: " + error);
    // The conversion settings, read as convert reads them.
    Arguments convert_words;
    for (const auto& [name, value] : words.options) {
        if (name == "-o" || name == "--existing") continue;
        convert_words.push_back(name + "=" + value);
    }
    convert_words.push_back("--");
    convert_words.insert(convert_words.end(), words.paths.begin(), words.paths.end());
    const Result<ConvertCommand> command =
        parse_convert_command("ytd pack", convert_words, std::vector<FlagOption>{});
    if (!command) return usage_error(command.error());

    const auto inputs = ytd::pack_inputs(words.paths);
    if (!inputs) return failed(inputs.error());
    if (inputs->empty()) return failed("no textures found in the given paths");
    platform::CancelSource cancel;
    const platform::InterruptCatcher interrupts(cancel);
    ytd::PackSettings settings;
    settings.settings = command->settings;
    settings.settings.has_alpha = command->alpha;
    settings.jobs = command->jobs;
    settings.cancel = &cancel;
    const auto packed = ytd::pack_textures(*inputs, settings);
    if (interrupts.exit_status() != 0) return interrupts.exit_status();
    if (!packed) return failed(packed.error());
    const auto saved =
        ytd::save_dictionary(packed->dictionary, platform::path_from_text(*output), *mode);
    if (!saved) return failed(saved.error());
    const std::string target = terminal_safe(platform::path_text_lossy(saved->placed.path));
    if (saved->placed.skipped) {
        std::cout << "skipped    " << target << " (exists)\n";
        return kExitOk;
    }
    std::size_t converted = 0;
    for (const ytd::PackedTexture& texture : packed->textures) converted += texture.converted;
    const std::size_t count = packed->textures.size();
    std::cout << "packed     " << count << (count == 1 ? " texture" : " textures") << " ("
              << converted << " converted) into " << target << ": graphics "
              << mebibytes(saved->graphics_bytes) << ", " << verdict(saved->graphics_bytes) << '\n';
    return kExitOk;
}

// ---- fit --------------------------------------------------------------------------------

// "16", "15.5": mebibytes, more than 0.
std::optional<std::uint64_t> read_limit(const std::string& text) {
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(text.begin(), text.end(), '.') > 1 || text.front() == '.' ||
        text.back() == '.') {
        return std::nullopt;
    }
    const double mib = std::stod(text);
    if (!(mib > 0)) return std::nullopt;
    return static_cast<std::uint64_t>(std::llround(mib * 1024.0 * 1024.0));
}

int fit_one(const std::string& path, std::uint64_t limit, const ActionWords& words,
            const Result<fs::path>& engine, const platform::CancelSource& cancel) {
    const fs::path source = platform::path_from_text(path);
    ytd::FitFileSettings settings;
    settings.limit = limit;
    settings.engine = engine;
    settings.cancel = &cancel;
    if (words.has("--in-place")) {
        settings.destination = ytd::FitDestination::kInPlace;
    } else if (const auto folder = words.value("-o")) {
        settings.destination = ytd::FitDestination::kFolder;
        settings.folder = platform::path_from_text(*folder);
    }
    const auto fitted = ytd::fit_file(source, settings);
    if (!fitted) return failed(fitted.error());
    if (fitted->within_limit_already) {
        std::cout << terminal_safe(path) << ": " << mebibytes(fitted->graphics_before)
                  << ", within " << limit_text(limit) << ": left alone\n";
        return kExitOk;
    }
    std::cout << terminal_safe(path) << ": " << mebibytes(fitted->graphics_before) << " -> "
              << mebibytes(fitted->graphics_after) << ", written to "
              << terminal_safe(platform::path_text_lossy(*fitted->output));
    if (fitted->kept_original)
        std::cout << " (the original kept as "
                  << terminal_safe(platform::path_text_lossy(*fitted->kept_original)) << ")";
    std::cout << '\n';
    for (const ytd::ShrunkTexture& texture : fitted->shrunk) {
        std::cout << "  shrunk   " << terminal_safe(texture.name) << "  "
                  << size_text(texture.old_width, texture.old_height) << " -> "
                  << size_text(texture.new_width, texture.new_height)
                  << (texture.resampled ? " (resampled)" : "") << '\n';
    }
    return kExitOk;
}

int run_fit(const ActionWords& words) {
    if (words.paths.empty()) return usage_error("ytd fit needs at least one .ytd file");
    if (words.has("--in-place") && words.has("-o")) {
        return usage_error("ytd fit: -o DIR and --in-place exclude each other");
    }
    std::uint64_t limit = budget::kDictionaryLimit;
    if (const auto text = words.value("--limit")) {
        const auto read = read_limit(*text);
        if (!read)
            return usage_error("ytd fit: --limit takes mebibytes (such as 16 or 15.5), not '" +
                               *text + "'");
        limit = *read;
    }
    platform::CancelSource cancel;
    const platform::InterruptCatcher interrupts(cancel);
    const Result<fs::path> engine = runner::locate_engine();
    int status = kExitOk;
    for (const std::string& path : words.paths) {
        if (fit_one(path, limit, words, engine, cancel) != kExitOk) {
            status = kExitFailed;
        }
        if (interrupts.exit_status() != 0) return interrupts.exit_status();
    }
    return status;
}

// ---- the table --------------------------------------------------------------------------

const std::vector<Action>& actions() {
    static const std::vector<Action> table{
        {"list",
         "[--json] F.ytd...",
         "per dictionary its textures, system and graphics bytes, and whether it is over 16 MiB",
         {{"--json", "",
           "print [{path, graphicsBytes, systemBytes, overBudget, textures: [{name, width, "
           "height, format, levels, bytes}]}]"}},
         run_list},
        {"unpack",
         "F.ytd [-o DIR] [--existing rename|replace|skip]",
         "one DDS file per texture, every level as the dictionary holds it, into DIR (default: "
         "a folder named after the dictionary beside it)",
         {{"-o", "DIR", "the folder to write into"},
          {"--existing", "rename|replace|skip",
           "when a DDS file exists: a numbered copy (default), replace it, or leave it"}},
         run_unpack},
        {"pack",
         "INPUT... -o OUT.ytd [options]",
         "DDS files, textures and folders of them (not their subfolders) into one dictionary: "
         "DDS files in a dictionary's formats as they are, the others converted as convert "
         "converts them; each named after its file",
         {{"-o", "OUT.ytd", "the dictionary to write"},
          {"--existing", "rename|replace|skip",
           "when OUT.ytd exists: a numbered copy (default), replace it, or leave it"},
          {"--resolution",
           "original|512|1024|2048|4096|pow2|max512|max1024|max2048|max4096|WIDTHxHEIGHT",
           "for the textures converted, as convert takes it"},
          {"--compression", "auto|bc1|bc3", "likewise"},
          {"--mips", "auto|colour|cutout|normal|plain", "likewise"},
          {"--alpha", "auto|yes|no", "likewise"},
          {"--jobs", "N", "convert N textures at once (default: one per core)"}},
         run_pack},
        {"fit",
         "F.ytd... [--limit MIB] [-o DIR | --in-place]",
         "bring each dictionary within the limit: pages packed tightly, then the largest "
         "textures' top mip levels dropped (one-level textures halved); a dictionary within "
         "the limit is left alone",
         {{"--limit", "MIB", "the graphics memory to fit within (default 16)"},
          {"-o", "DIR", "write the fitted dictionaries into DIR (default: \"Fitted\" beside each)"},
          {"--in-place", "", "replace each dictionary, keeping the original as NAME.ytd.orig"}},
         run_fit},
    };
    return table;
}

const Action* find_action(std::string_view name) {
    for (const Action& action : actions()) {
        if (action.name == name) return &action;
    }
    return nullptr;
}

std::vector<OptionHelp> option_help(const Action& action) {
    std::vector<OptionHelp> help;
    for (const ActionOption& option : action.options) {
        help.push_back({option.name, option.value, option.description});
    }
    return help;
}

// Options and paths in any order; "--" ends the options; a value follows its option as the
// next word or after "=".
Result<ActionWords> read_words(const Action& action, const Arguments& arguments) {
    ActionWords words;
    bool options_done = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (options_done || word.size() < 2 || word[0] != '-') {
            words.paths.push_back(word);
            continue;
        }
        if (word == "--") {
            options_done = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const auto option = std::find_if(action.options.begin(), action.options.end(),
                                         [&](const ActionOption& o) { return o.name == name; });
        if (option == action.options.end()) {
            return make_error("ytd " + std::string(action.name) + ": unknown option '" + name +
                              "'");
        }
        if (option->value.empty()) {
            if (equals != std::string::npos) {
                return make_error("ytd " + std::string(action.name) + ": " + name +
                                  " takes no value");
            }
            words.options.emplace_back(name, "");
            continue;
        }
        std::optional<std::string> value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        }
        if (!value)
            return make_error("ytd " + std::string(action.name) + ": " + name + " needs a value");
        words.options.emplace_back(name, *value);
    }
    if (words.paths.empty()) {
        return make_error("ytd " + std::string(action.name) + " needs at least one file");
    }
    return words;
}

}  // namespace

std::vector<OptionHelp> ytd_options() {
    std::vector<OptionHelp> help;
    for (const Action& action : actions()) {
        help.push_back(
            {std::string(action.name), std::string(action.usage), std::string(action.summary)});
    }
    return help;
}

int run_ytd(const Arguments& given) {
    // A "--" before the action ends no options of its own (the action reads its words itself).
    const Arguments arguments(given.begin() + (!given.empty() && given.front() == "--" ? 1 : 0),
                              given.end());
    if (arguments.empty()) return usage_error("ytd needs an action: list, unpack, pack or fit");
    const Action* action = find_action(arguments.front());
    if (!action)
        return usage_error("ytd has no action '" + arguments.front() +
                           "' (list, unpack, pack, fit)");
    const Arguments rest(arguments.begin() + 1, arguments.end());
    if (rest.size() == 1 && (rest.front() == "--help" || rest.front() == "-h")) {
        std::cout << "Usage: texmint ytd " << action->name << ' ' << action->usage << '\n';
        print_paragraph(std::cout, action->summary, 2, output_width());
        print_options(std::cout, option_help(*action), output_width());
        return kExitOk;
    }
    const auto words = read_words(*action, rest);
    if (!words) return usage_error(words.error());
    return action->run(*words);
}

}  // namespace texmint::cli
