// texmint budget [--json] [convert options] PATH...: per texture dictionary, the dictionary
// `texmint ytd pack` with the same options makes of each folder of sources (DDS files in a
// dictionary's formats as they are, the other textures as `texmint convert` writes them): how
// many textures, the bytes of their texture data, the graphics memory FiveM counts, and whether
// that is over 16 MiB; and the .ytd files found, by what their headers declare. A folder the
// walk could not read whole (or one holding a file it could not take) is marked incomplete,
// never "ok". Nothing is converted or written.
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "budget/pages.h"
#include "budget/target_size.h"
#include "budget/texture_data.h"
#include "convert_options.h"
#include "intake/pixel_alpha.h"
#include "intake/scan.h"
#include "platform/cancel.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/parallel.h"
#include "platform/text.h"
#include "subcommands.h"
#include "terminal_text.h"
#include "ytd/dds_file.h"
#include "ytd/read_dictionary.h"

namespace texmint::cli {

namespace {

// One texture dictionary: the folder's textures and, of those whose size is known, their
// data sizes.
struct Folder {
    std::string path;
    std::size_t textures = 0;
    std::size_t unknown = 0;  // textures whose output size cannot be told
    std::vector<std::uint64_t> sizes;
    std::vector<std::string> problems = {};  // why the count may leave something out
};

struct FolderBudget {
    std::string folder;
    std::size_t textures = 0;
    std::size_t unknown = 0;
    std::optional<std::uint64_t> bytes;           // nothing when a size is unknown
    std::optional<std::uint64_t> graphics_bytes;  // likewise
    std::optional<bool> over_budget;  // known when all sizes are, or the known ones already are
    std::string kind = "sources";     // or "ytd": a dictionary counted by its header
    std::vector<std::string> problems = {};  // incomplete: what the walk could not take
};

// The alpha verdict the conversion would reach: the option's, else the file's own (the
// header's answer comes from the scan).
std::optional<bool> alpha_for(const TextureInput& texture, const ScannedTexture& scanned) {
    if (texture.has_alpha) return texture.has_alpha;
    if (texture.compression != Compression::kAuto) {
        return std::nullopt;  // forced: the file is not read
    }
    return intake::resolved_alpha(platform::path_from_text(scanned.path), scanned.ext,
                                  scanned.has_alpha);
}

// A DDS file in a format a dictionary holds goes into one as it is: its levels' bytes.
std::optional<std::uint64_t> as_is_bytes(const ScannedTexture& scanned) {
    if (scanned.ext != "dds") return std::nullopt;
    auto file = platform::InputFile::open(platform::path_from_text(scanned.path));
    if (!file) return std::nullopt;
    std::array<std::uint8_t, 148> head{};
    const auto read = file->read(head);
    if (!read) return std::nullopt;
    const auto facts = ytd::read_dds_facts(std::span(head).first(*read));
    if (!facts || !facts->format || facts->levels > ytd::most_levels(facts->width, facts->height)) {
        return std::nullopt;
    }
    return ytd::chain_bytes(*facts->format, facts->width, facts->height, facts->levels);
}

// The data size of each texture's output, nothing where it cannot be told.
std::vector<std::optional<std::uint64_t>> output_sizes(const std::vector<TextureInput>& textures,
                                                       const std::vector<ScannedTexture>& found) {
    std::vector<std::optional<std::uint64_t>> sizes(textures.size());
    platform::for_each_index(textures.size(), platform::reading_threads(), [&](std::size_t i) {
        const TextureInput& texture = textures[i];
        const ScannedTexture& scanned = found[i];
        if ((sizes[i] = as_is_bytes(scanned))) return;
        std::optional<budget::Size> source;
        if (scanned.width && scanned.height) source = budget::Size{*scanned.width, *scanned.height};
        const auto target = budget::target_size(source, texture.resolution, texture.custom_width,
                                                texture.custom_height);
        if (!target) return;
        const budget::BlockFormat format =
            budget::block_format(texture.compression, alpha_for(texture, scanned));
        sizes[i] = budget::texture_bytes(*target, format);
    });
    return sizes;
}

// The folder part of a path text: up to its last separator ("/" here, "\\" too on Windows).
std::string folder_of(const std::string& path) {
#ifdef _WIN32
    const std::size_t last = path.find_last_of("/\\");
#else
    const std::size_t last = path.find_last_of('/');
#endif
    if (last == std::string::npos) return ".";
    const bool root = last == 0 || (last == 2 && path[1] == ':');  // "/" or "C:\\" itself
    return path.substr(0, root ? last + 1 : last);
}

std::vector<FolderBudget> folder_budgets(const ScanResult& found,
                                         const std::vector<std::optional<std::uint64_t>>& sizes) {
    std::vector<Folder> folders;
    std::unordered_map<std::string, std::size_t> index;
    auto folder_named = [&](const std::string& folder) -> Folder& {
        const auto [at, added] = index.try_emplace(folder, folders.size());
        if (added) folders.push_back({folder, 0, 0, {}, {}});
        return folders[at->second];
    };
    for (std::size_t i = 0; i < found.textures.size(); ++i) {
        Folder& entry = folder_named(folder_of(found.textures[i].path));
        ++entry.textures;
        if (sizes[i]) {
            entry.sizes.push_back(*sizes[i]);
        } else {
            ++entry.unknown;
        }
    }
    // A folder that could not be read is a dictionary nothing is known of; a file that could
    // not be taken leaves its folder's count short.
    for (const ScanProblem& problem : found.problems) {
        folder_named(problem.is_folder ? problem.path : folder_of(problem.path))
            .problems.push_back(problem.reason);
    }
    std::vector<FolderBudget> budgets;
    for (const Folder& folder : folders) {
        FolderBudget budget{folder.path, folder.textures, folder.unknown, {}, {}, {}};
        budget.problems = folder.problems;
        const bool complete = folder.unknown == 0 && folder.problems.empty();
        const std::uint64_t graphics = budget::graphics_bytes(folder.sizes);
        if (complete) {
            std::uint64_t bytes = 0;
            for (std::uint64_t size : folder.sizes) bytes += size;
            budget.bytes = bytes;
            budget.graphics_bytes = graphics;
        }
        // More textures never take fewer pages: a known part above the limit settles it.
        if (complete || graphics > budget::kDictionaryLimit) {
            budget.over_budget = graphics > budget::kDictionaryLimit;
        }
        budgets.push_back(std::move(budget));
    }
    return budgets;
}

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

void print_json(const std::vector<FolderBudget>& budgets, std::ostream& out) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FolderBudget& budget : budgets) {
        nlohmann::ordered_json record;
        record["folder"] = budget.folder;
        record["textures"] = budget.textures;
        record["bytes"] = or_null(budget.bytes);
        record["graphicsBytes"] = or_null(budget.graphics_bytes);
        record["overBudget"] = or_null(budget.over_budget);
        record["unknown"] = budget.unknown;
        record["kind"] = budget.kind;
        record["incomplete"] = !budget.problems.empty();
        list.push_back(std::move(record));
    }
    out << list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// "13.4 MiB", "171.0 KiB", "56 B", or "-" when not known.
std::string readable(const std::optional<std::uint64_t>& bytes) {
    if (!bytes) return "-";
    if (*bytes < 1024) return std::to_string(*bytes) + " B";
    const bool mebi = *bytes >= 1024 * 1024;
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << double(*bytes) / (mebi ? 1024.0 * 1024.0 : 1024.0)
         << (mebi ? " MiB" : " KiB");
    return text.str();
}

std::string verdict(const FolderBudget& budget) {
    std::string text;
    if (budget.over_budget == true) text = "over 16 MiB";
    if (budget.over_budget == false) text = "ok";
    if (budget.unknown > 0) {
        text += (text.empty() ? "" : ", ") + std::to_string(budget.unknown) +
                (budget.unknown == 1 ? " texture" : " textures") + " of unknown size";
    }
    if (!budget.problems.empty()) {
        const std::size_t more = budget.problems.size() - 1;
        text += (text.empty() ? "" : ", ") + std::string("incomplete: ") + budget.problems[0];
        if (more > 0) text += " (and " + std::to_string(more) + " more)";
    }
    return text;
}

void print_table(const std::vector<FolderBudget>& budgets, std::ostream& out) {
    std::vector<std::string> folders;
    std::size_t folder_width = 6;
    for (const FolderBudget& budget : budgets) {
        folders.push_back(terminal_safe(budget.folder));
        folder_width = std::max(folder_width, folders.back().size());
    }
    auto row = [&](std::string_view folder, std::string_view textures, std::string_view data,
                   std::string_view graphics, std::string_view status) {
        out << std::left << std::setw(static_cast<int>(folder_width)) << folder << std::right
            << std::setw(10) << textures << std::setw(12) << data << std::setw(12) << graphics
            << "  " << status << '\n';
    };
    row("FOLDER", "TEXTURES", "DATA", "GRAPHICS", "FIVEM BUDGET");
    std::size_t over = 0;
    for (std::size_t i = 0; i < budgets.size(); ++i) {
        const FolderBudget& budget = budgets[i];
        row(folders[i], std::to_string(budget.textures), readable(budget.bytes),
            readable(budget.graphics_bytes), terminal_safe(verdict(budget)));
        if (budget.over_budget == true) ++over;
    }
    out << budgets.size() << (budgets.size() == 1 ? " folder" : " folders") << ", " << over
        << (over == 1 ? " folder" : " folders") << " over 16 MiB\n";
}

// A row per .ytd file the scan met, from its header and its system pages; false when one
// could not be read (said on standard error).
bool add_dictionaries(const std::vector<FoundDictionary>& found,
                      std::vector<FolderBudget>& budgets) {
    bool all_read = true;
    for (const FoundDictionary& entry : found) {
        const std::filesystem::path path = platform::path_from_text(entry.path);
        const auto dictionary = ytd::read_dictionary_summary_file(path);
        if (!dictionary) {
            std::cerr << "texmint: " << terminal_safe(dictionary.error()) << '\n';
            all_read = false;
            continue;
        }
        std::uint64_t bytes = 0;
        for (const ytd::DictionaryTexture& texture : dictionary->textures)
            bytes += texture.data.size;
        const std::uint64_t graphics = dictionary->graphics_bytes;
        budgets.push_back({entry.path,
                           dictionary->textures.size(),
                           0,
                           bytes,
                           graphics,
                           graphics > budget::kDictionaryLimit,
                           "ytd",
                           {}});
    }
    return all_read;
}

}  // namespace

std::vector<OptionHelp> budget_options() {
    std::vector<OptionHelp> help = convert_options();
    help.back() = {"--json", "",
                   "print [{folder, textures, bytes, graphicsBytes, overBudget, unknown, kind, "
                   "incomplete}] (kind \"sources\" for a folder, \"ytd\" for a .ytd file; "
                   "incomplete: the walk could not read all of it)"};
    return help;
}

int run_budget(const Arguments& arguments) {
    const Result<ConvertCommand> command = parse_convert_command("budget", arguments);
    if (!command) return usage_error(command.error());
    platform::CancelSource cancel;
    const platform::InterruptCatcher interrupts(cancel);
    const std::optional<ScanResult> found = intake::scan_paths(command->paths, {&cancel, {}});
    if (!found) return interrupts.exit_status();
    report_problems(found->problems);
    if (found->textures.empty() && found->dictionaries.empty() && found->problems.empty()) {
        std::cerr << "texmint: no textures found in the given paths\n";
    }
    const std::vector<TextureInput> textures = textures_for(*command, found->textures);
    std::vector<FolderBudget> budgets =
        folder_budgets(*found, output_sizes(textures, found->textures));
    const bool dictionaries_read = add_dictionaries(found->dictionaries, budgets);
    if (command->json) {
        print_json(budgets, std::cout);
    } else {
        print_table(budgets, std::cout);
    }
    return dictionaries_read && found->problems.empty() ? kExitOk : kExitFailed;
}

}  // namespace texmint::cli
