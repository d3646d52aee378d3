// texmint budget [--json] [convert options] PATH...: per texture dictionary, the dictionary
// `texmint ytd pack` with the same options makes of each folder of sources (DDS files in a
// dictionary's formats as they are, the other textures as `texmint convert` writes them): how
// many textures, the bytes of their texture data, the graphics memory FiveM counts, and whether
// that is over 16 MiB; and the .ytd files found, by what their headers declare. A folder the
// walk could not read whole (or one holding a file it could not take) is marked incomplete,
// never "ok". Nothing is converted or written.
#include <nlohmann/json.hpp>

#include <algorithm>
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
#include "intake/completeness.h"
#include "intake/pixel_alpha.h"
#include "intake/scan.h"
#include "platform/cancel.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/parallel.h"
#include "platform/text.h"
#include "subcommands.h"
#include "table.h"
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
    std::size_t unknown = 0;     // textures whose output size cannot be told
    std::size_t unreadable = 0;  // of those, the files that cannot be read as textures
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
    std::size_t unreadable = 0;
};

// What budget tells of one texture: its output's data size, or that it cannot be told, and
// whether that is because the file cannot be read as a texture.
struct TextureCost {
    std::optional<std::uint64_t> bytes;
    bool unreadable = false;
    std::string_view why;  // when unreadable
};

constexpr std::string_view kCutShort = "the file is cut short";

TextureCost unreadable(std::string_view why) {
    return {{}, true, why};
}

// A DDS file in a format a dictionary holds goes into one as it is: its levels' bytes. A DDS
// file that declares more data than it holds cannot be packed (nor converted).
std::optional<TextureCost> as_is_cost(const ScannedTexture& scanned) {
    if (scanned.ext != "dds") return std::nullopt;
    auto file = platform::InputFile::open(platform::path_from_text(scanned.path));
    if (!file) return unreadable("the file cannot be opened");
    std::array<std::uint8_t, 148> head{};
    const auto read = file->read(head);
    if (!read) return unreadable("the file cannot be read");
    const auto facts = ytd::read_dds_facts(std::span(head).first(*read));
    if (!facts || !facts->format || facts->levels > ytd::most_levels(facts->width, facts->height)) {
        return std::nullopt;
    }
    const std::uint64_t bytes =
        ytd::chain_bytes(*facts->format, facts->width, facts->height, facts->levels);
    const std::optional<std::uint64_t> size = file->size();
    if (!size || *size < facts->data_offset + bytes) return unreadable(kCutShort);
    return TextureCost{bytes, false, {}};
}

// The cost of one texture as convert writes it. The pixels are read where the header cannot
// tell transparency (as the conversion reads them): a file whose pixels cannot be read, like
// one whose header cannot or one plainly cut short, would fail to convert.
TextureCost converted_cost(const TextureInput& texture, const ScannedTexture& scanned) {
    if (!scanned.width || !scanned.height) {
        return unreadable(scanned.size == 0 ? "the file is empty" : "its header cannot be read");
    }
    const std::filesystem::path path = platform::path_from_text(scanned.path);
    const bool checked_whole =
        scanned.ext == "png" || scanned.ext == "jpg" || scanned.ext == "jpeg";
    if (checked_whole && !intake::looks_complete(path)) return unreadable(kCutShort);
    AlphaKnowledge alpha = texture.has_alpha;
    if (!alpha) {
        const AlphaKnowledge pixels = intake::checked_alpha(path, scanned.ext, scanned.has_alpha);
        if (!pixels) return unreadable("its pixels cannot be read");
        // A forced format needs no verdict.
        if (texture.compression == Compression::kAuto) alpha = pixels;
    }
    const auto target =
        budget::target_size(budget::Size{*scanned.width, *scanned.height}, texture.resolution,
                            texture.custom_width, texture.custom_height);
    if (!target) return {};
    return {budget::texture_bytes(*target, budget::block_format(texture.compression, alpha)),
            false,
            {}};
}

// The cost of each texture's output, read side by side.
std::vector<TextureCost> output_costs(const std::vector<TextureInput>& textures,
                                      const std::vector<ScannedTexture>& found) {
    std::vector<TextureCost> costs(textures.size());
    platform::for_each_index(textures.size(), platform::reading_threads(), [&](std::size_t i) {
        const std::optional<TextureCost> as_is = as_is_cost(found[i]);
        costs[i] = as_is ? *as_is : converted_cost(textures[i], found[i]);
    });
    return costs;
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
                                         const std::vector<TextureCost>& costs) {
    std::vector<Folder> folders;
    std::unordered_map<std::string, std::size_t> index;
    auto folder_named = [&](const std::string& folder) -> Folder& {
        const auto [at, added] = index.try_emplace(folder, folders.size());
        if (added) folders.push_back({folder, 0, 0, 0, {}, {}});
        return folders[at->second];
    };
    for (std::size_t i = 0; i < found.textures.size(); ++i) {
        Folder& entry = folder_named(folder_of(found.textures[i].path));
        ++entry.textures;
        if (costs[i].bytes) {
            entry.sizes.push_back(*costs[i].bytes);
        } else {
            ++entry.unknown;
        }
        if (costs[i].unreadable) ++entry.unreadable;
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
        budget.unreadable = folder.unreadable;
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
        record["unreadable"] = budget.unreadable;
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

std::string count_of(std::size_t count, std::string_view what) {
    return std::to_string(count) + (count == 1 ? " texture " : " textures ") + std::string(what);
}

std::string verdict(const FolderBudget& budget) {
    std::vector<std::string> parts;
    if (budget.over_budget == true) parts.push_back("over 16 MiB");
    if (budget.over_budget == false) parts.push_back("ok");
    if (budget.unreadable > 0) parts.push_back(count_of(budget.unreadable, "unreadable"));
    if (budget.unknown > budget.unreadable) {
        parts.push_back(count_of(budget.unknown - budget.unreadable, "of unknown size"));
    }
    if (!budget.problems.empty()) {
        const std::size_t more = budget.problems.size() - 1;
        parts.push_back("incomplete: " + budget.problems[0] +
                        (more > 0 ? " (and " + std::to_string(more) + " more)" : ""));
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

void print_table(const std::vector<FolderBudget>& budgets, std::ostream& out) {
    const std::vector<Column> columns = {{"FOLDER", Column::Align::kLeft, true},
                                         {"TEXTURES", Column::Align::kRight},
                                         {"DATA", Column::Align::kRight},
                                         {"GRAPHICS", Column::Align::kRight},
                                         {"FIVEM BUDGET"}};
    std::vector<Row> rows;
    std::size_t over = 0;
    for (const FolderBudget& budget : budgets) {
        rows.push_back({terminal_safe(budget.folder), std::to_string(budget.textures),
                        readable(budget.bytes), readable(budget.graphics_bytes),
                        terminal_safe(verdict(budget))});
        if (budget.over_budget == true) ++over;
    }
    print_table(out, columns, rows, output_width());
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

// Names each file that cannot be read as a texture on standard error, in path order.
void report_unreadable(const std::vector<ScannedTexture>& found,
                       const std::vector<TextureCost>& costs) {
    std::vector<std::size_t> unreadable_files;
    for (std::size_t i = 0; i < costs.size(); ++i) {
        if (costs[i].unreadable) unreadable_files.push_back(i);
    }
    const std::vector<std::size_t> order = path_order(
        unreadable_files.size(),
        [&](std::size_t n) -> std::string_view { return found[unreadable_files[n]].path; });
    std::string text;  // written at once: standard error is not buffered
    for (std::size_t n : order) {
        const std::size_t i = unreadable_files[n];
        text += "texmint: " + terminal_safe(found[i].path) + ": cannot be read as a texture (" +
                std::string(costs[i].why) + "), so its folder's budget is incomplete\n";
    }
    std::cerr << text;
}

const std::vector<FlagOption>& budget_flags() {
    static const std::vector<FlagOption> flags{
        {"--check", "exit with status 3 when a folder (or .ytd file) is over 16 MiB, for scripts",
         [](ConvertCommand& c) { c.check = true; }},
        {"--json",
         "print [{folder, textures, bytes, graphicsBytes, overBudget, unknown, kind, incomplete, "
         "unreadable}] (kind \"sources\" for a folder, \"ytd\" for a .ytd file; incomplete: "
         "the walk could not read all of it; unreadable: its files that cannot be read as "
         "textures)",
         [](ConvertCommand& c) { c.json = true; }},
    };
    return flags;
}

}  // namespace

std::vector<OptionHelp> budget_options() {
    return option_help(budget_flags());
}

int run_budget(const Arguments& arguments) {
    const Result<ConvertCommand> command =
        parse_convert_command("budget", arguments, budget_flags());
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
    const std::vector<TextureCost> costs = output_costs(textures, found->textures);
    report_unreadable(found->textures, costs);
    std::vector<FolderBudget> budgets = folder_budgets(*found, costs);
    const bool dictionaries_read = add_dictionaries(found->dictionaries, budgets);
    std::vector<FolderBudget> sorted;
    for (std::size_t i : path_order(budgets.size(), [&](std::size_t i) -> std::string_view {
             return budgets[i].folder;
         })) {
        sorted.push_back(std::move(budgets[i]));
    }
    budgets = std::move(sorted);
    if (command->json) {
        print_json(budgets, std::cout);
    } else {
        print_table(budgets, std::cout);
    }
    const bool unreadable = std::any_of(budgets.begin(), budgets.end(),
                                        [](const FolderBudget& b) { return b.unreadable > 0; });
    if (!found->problems.empty() || unreadable || !dictionaries_read) return kExitFailed;
    const bool over = std::any_of(budgets.begin(), budgets.end(),
                                  [](const FolderBudget& b) { return b.over_budget == true; });
    return command->check && over ? kExitOverBudget : kExitOk;
}

}  // namespace texmint::cli
