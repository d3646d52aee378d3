// Where each result goes: the output folder and file name of a texture, and the move of the
// engine's file into place. Which name a texture finally takes (the existing-file modes and
// the names other textures of the batch take) is target_claims.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/moves.h"
#include "platform/path_parts.h"
#include "platform/result.h"
#include "records/records.h"

namespace texmint::convert {

// True when something exists at `path` (its attributes can be read, following links).
bool exists_at(const std::filesystem::path& path);

// "custom" with a non-empty folder: that folder; "same": the source's parent; otherwise the
// parent's "DDS Output". Creates nothing.
std::string output_folder_for(const platform::PathParts& source, const ConvertOptions& options);

// The same for a texture of a batch: with keep_folders and a custom folder, the folders of the
// texture's relative path are kept below that folder ("body/paint.png" goes into
// "<folder>/body"). The relative path must stay below (PathParts::stays_below).
std::string output_folder_for(const TextureInput& texture, const ConvertOptions& options);

// True when a file (not a folder) is at `target`, written later than `source` was: the
// result of an earlier conversion that the source has not changed since.
bool is_up_to_date(const std::filesystem::path& source, const std::filesystem::path& target);

// The output file's name: "{stem}_converted.dds" when `keep_apart` (the source would
// otherwise be its own target), else "{stem}.dds".
std::string target_name_for(const platform::PathParts& source, bool keep_apart);

// True when the two folders are the same: by file identity when both exist, otherwise by
// comparing their components.
bool same_folder(const platform::PathParts& a, const platform::PathParts& b);

// The output path for `source` in `output_folder`. A DDS source in its own folder, and any
// source that the plain name would land on (through a link), gets "_converted".
std::string target_path_for(const platform::PathParts& source, std::string_view output_folder);

// The first entry of the work folder with the extension "dds" in any letter case.
std::optional<std::filesystem::path> find_engine_output(const std::filesystem::path& work_folder);

// Why a placement did not happen.
enum class PlaceProblem {
    kTaken,          // kNoReplace: something was at the target when the move was made
    kFolderMissing,  // the output folder is not there (it was removed meanwhile)
    kFailed,         // the system refused; the message says why
};

// Moves the engine's file onto `target` in one step (see platform::move_file): with kReplace
// whatever file is there is replaced, with kNoReplace a taken name is left alone. On failure
// the target is as it was and no temporary is left (`note` is told of each temporary first).
// The error reads "No space left on device: {folder}", "The output folder no longer exists:
// {folder}", "Could not replace existing DDS: {}" or "Could not save DDS: {}".
struct PlaceResult {
    std::optional<PlaceProblem> problem;  // nothing: placed
    std::string message;
};
PlaceResult place_output(const std::filesystem::path& produced, const std::filesystem::path& target,
                         platform::MoveMode mode, const platform::TemporaryNote& note = {});

// Why an output folder could not be made: "No space left on device: {folder}" when its volume
// is full, else "Could not create the output folder {folder}: {}".
std::string output_folder_failure(std::string_view folder, const std::error_code& error);

}  // namespace texmint::convert
