// Moving a finished file into its place. The decision "this name is free" and the move are
// one step of the system's own, so that two programs writing into one folder never take
// each other's files; a move across volumes copies to a short temporary name beside the
// target first, so that the target never holds half a file.
#pragma once

#include <filesystem>
#include <functional>
#include <system_error>

namespace texmint::platform {

enum class MoveMode {
    kReplace,    // whatever file is at the target is replaced in one step
    kNoReplace,  // fails with std::errc::file_exists when anything is at the target
};

// Told the full name of a temporary file just before it is created beside a target, so that
// the caller can find and remove it should this process die before the move is done.
using TemporaryNote = std::function<void(const std::filesystem::path&)>;

// Moves the file `from` to `to`. On failure nothing is at `to` that was not there before and
// no temporary file is left; `from` is left where it was. A copy that finds the volume full
// fails with that error (std::errc::no_space_on_device here), never a vaguer one.
std::error_code move_file(const std::filesystem::path& from, const std::filesystem::path& to,
                          MoveMode mode, const TemporaryNote& note = {});

// A fresh name for a temporary file in `folder`: a dot, a short hash, ".part" (23 bytes,
// whatever the target's name, so that long names still fit beside it).
std::filesystem::path temporary_name_in(const std::filesystem::path& folder,
                                        const std::filesystem::path& target, int attempt);

}  // namespace texmint::platform
