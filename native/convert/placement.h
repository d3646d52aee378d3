// Where each result goes: the output folder and file name, the existing-file modes,
// the engine's file in its work folder, and the move into place. Paths are texts as
// the page sends them; the decisions use this system's path style.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/records.h"
#include "convert/path_rules.h"
#include "platform/result.h"

namespace texmint::convert {

inline constexpr std::string_view kOutputFolderName = "DDS Output";

// True when something exists at `path` (its attributes can be read, following links).
bool exists_at(const std::filesystem::path& path);

// "custom" with a non-empty folder: that folder; "same": the source's parent; otherwise
// the parent's "DDS Output". Creates nothing.
std::string output_folder_for(std::string_view source, const ConvertOptions& options,
                              PathStyle style = kNativeStyle);

// The output file's name: "{stem}_converted.dds" when `keep_apart` (the source would
// otherwise be its own target), else "{stem}.dds".
std::string target_name_for(std::string_view source, bool keep_apart,
                            PathStyle style = kNativeStyle);

// True when the two folders are the same: by file identity when both exist, otherwise
// by comparing their components.
bool same_folder(std::string_view a, std::string_view b);

// The output path for `source` in `output_folder`. A DDS source in its own folder, and
// any source that the plain name would land on (through a link), gets "_converted".
std::string target_path_for(std::string_view source, std::string_view output_folder);

// `target` when nothing exists there; else the first free "{stem}_{n}.dds" for n = 1..9999,
// else "{stem}_copy.dds" when free; nothing when even that is taken.
std::optional<std::string> numbered_copy_path(std::string_view target);

// The first entry `folder` lists whose extension is `ext` (three letters, any letter case);
// entries that cannot be read are passed over. Nothing when there is none or no listing.
std::optional<std::filesystem::path> find_first_with_extension(const std::filesystem::path& folder,
                                                               std::string_view ext);

// The first entry of the work folder with the extension "dds" in any letter case.
std::optional<std::filesystem::path> find_engine_output(const std::filesystem::path& work_folder);

// Moves the engine's file onto `target`, replacing what is there in one step: by rename,
// or across volumes by a copy to a temporary name beside the target renamed over it.
// On failure the existing target is untouched and no temporary is left.
Status place_output(const std::filesystem::path& produced, const std::filesystem::path& target);

}  // namespace texmint::convert
