#include "convert/placement.h"

#include <system_error>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "runner/work_folders.h"

namespace texmint::convert {

namespace fs = std::filesystem;

namespace {

fs::path disk(std::string_view text) {
    return platform::path_from_text(text);
}

// True when both paths exist and are the same file-system object. (By file identity: MinGW's
// fs::equivalent says false for a folder written with a trailing separator.)
std::optional<bool> same_object(const fs::path& a, const fs::path& b) {
    std::optional<platform::FileFacts> facts_a = platform::file_facts(a);
    std::optional<platform::FileFacts> facts_b = platform::file_facts(b);
    if (!facts_a || !facts_b) return std::nullopt;
    return facts_a->identity == facts_b->identity;
}

bool is_folder_entry(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

}  // namespace

bool exists_at(const fs::path& path) {
    // The system would see only the text before a NUL, which names some other entry.
    if (path.native().find(fs::path::value_type{}) != fs::path::string_type::npos) return false;
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

std::string output_folder_for(const platform::PathParts& source, const ConvertOptions& options) {
    if (options.output_mode == OutputMode::kCustom && options.custom_output_dir &&
        !options.custom_output_dir->empty()) {
        return *options.custom_output_dir;
    }
    const std::string parent = source.parent_or_dot();
    if (options.output_mode == OutputMode::kSame) return parent;
    return platform::join_path(parent, kOutputFolderName, source.style());
}

std::string output_folder_for(const TextureInput& texture, const ConvertOptions& options) {
    const platform::PathParts source(texture.path);
    std::string folder = output_folder_for(source, options);
    const bool custom = options.output_mode == OutputMode::kCustom && options.custom_output_dir &&
                        !options.custom_output_dir->empty();
    if (!options.keep_folders || !custom || !texture.relative_path) return folder;
    const std::optional<std::string> below = platform::PathParts(*texture.relative_path).parent();
    if (!below || below->empty()) return folder;
    return platform::join_path(folder, *below, source.style());
}

bool is_up_to_date(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_regular_file(target, ec) || ec) return false;
    const fs::file_time_type written = fs::last_write_time(target, ec);
    if (ec) return false;
    const fs::file_time_type changed = fs::last_write_time(source, ec);
    return !ec && written > changed;
}

std::string target_name_for(const platform::PathParts& source, bool keep_apart) {
    return source.stem() + (keep_apart ? "_converted.dds" : ".dds");
}

bool same_folder(const platform::PathParts& a, const platform::PathParts& b) {
    if (std::optional<bool> same = same_object(disk(a.text()), disk(b.text()))) return *same;
    return a.same_folder(b);
}

std::string target_path_for(const platform::PathParts& source, std::string_view output_folder) {
    const platform::PathParts folder{std::string(output_folder), source.style()};
    const bool own_folder =
        source.parent() && same_folder(platform::PathParts(source.parent_or_dot()), folder);
    bool keep_apart = source.has_extension("dds") && own_folder;
    const std::string plain = folder.joined(target_name_for(source, false));
    if (!keep_apart && same_object(disk(plain), disk(source.text())).value_or(false)) {
        keep_apart = true;
    }
    if (!keep_apart) return plain;
    return folder.joined(target_name_for(source, true));
}

std::optional<fs::path> find_engine_output(const fs::path& work_folder) {
    return runner::find_first_with_extension(work_folder, "dds");
}

PlaceResult place_output(const fs::path& produced, const fs::path& target, platform::MoveMode mode,
                         const platform::TemporaryNote& note) {
    const std::error_code error = platform::move_file(produced, target, mode, note);
    if (!error) return {};
    if (error == std::errc::file_exists && mode == platform::MoveMode::kNoReplace) {
        return {PlaceProblem::kTaken, "Could not save DDS: " + platform::describe(error)};
    }
    const std::string folder = platform::path_text_lossy(target.parent_path());
    if (platform::is_disk_full(error)) {
        return {PlaceProblem::kFailed, std::string(platform::kNoSpaceText) + ": " + folder};
    }
    if (error == std::errc::no_such_file_or_directory && !exists_at(target.parent_path())) {
        return {PlaceProblem::kFolderMissing, "The output folder no longer exists: " + folder};
    }
    const bool replacing = is_folder_entry(target) || exists_at(target);
    const std::string prefix =
        replacing ? "Could not replace existing DDS: " : "Could not save DDS: ";
    return {PlaceProblem::kFailed, prefix + platform::describe(error)};
}

std::string output_folder_failure(std::string_view folder, const std::error_code& error) {
    const std::string shown = platform::utf8_lossy(folder);
    if (platform::is_disk_full(error)) return std::string(platform::kNoSpaceText) + ": " + shown;
    return "Could not create the output folder " + shown + ": " + platform::describe(error);
}

}  // namespace texmint::convert
