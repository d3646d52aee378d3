// Shared by the move files: what each system provides, and the copy to a temporary beside the
// target that a move across volumes starts with.
#pragma once

#include <filesystem>
#include <system_error>

#include "platform/moves.h"

namespace texmint::platform {

// One move by the system (no copying); std::errc::file_exists when kNoReplace finds the name
// taken, std::errc::cross_device_link when the two lie on different volumes.
std::error_code move_once(const std::filesystem::path& from, const std::filesystem::path& to,
                          MoveMode mode);

// Deletes a file of ours, ignoring failure.
void remove_quietly(const std::filesystem::path& file);

// Copies the file `from` to `to`, which must not exist yet (std::errc::file_exists when it
// does, and then it is left alone). On any other failure nothing is left at `to`.
std::error_code copy_to_new_file(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// Copies `from` to a fresh temporary name beside `to`, which is stored in `temporary` (and
// told to `note` before it is created).
std::error_code copy_beside(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::filesystem::path& temporary, const TemporaryNote& note);

}  // namespace texmint::platform
