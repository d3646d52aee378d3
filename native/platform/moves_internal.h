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

// Copies `from` to a fresh temporary name beside `to`, which is stored in `temporary`.
std::error_code copy_beside(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::filesystem::path& temporary);

}  // namespace texmint::platform
