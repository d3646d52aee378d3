// What the system tells about this process and its user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "result.h"

namespace texmint::platform {

// The running executable's full path (/proc/self/exe here, GetModuleFileNameW on Windows).
Result<std::filesystem::path> executable_path();

// The user's temporary directory.
Result<std::filesystem::path> temp_directory();

// The operating system's description of an error, for the {} of a message.
std::string describe(const std::error_code& error);

// Wall-clock time as nanoseconds since 1970-01-01 UTC, in 100 ns steps (0 before 1970).
unsigned __int128 wall_clock_ns();

// The machine's physical memory in bytes (0 when the system does not say).
std::uint64_t physical_memory();

// Creates `folder` (and missing parents) as the current user's private folder: mode 0700,
// owned by the user, not a link. An existing folder passes only when it is all of these.
Status ensure_private_folder(const std::filesystem::path& folder);

// Creates the one folder `folder` (its parent must exist) as the current user's private
// folder; fails with std::errc::file_exists when anything is there already.
std::error_code create_private_folder(const std::filesystem::path& folder);

// Checks, without creating anything, that `folder` exists and is the current user's private
// folder (as ensure_private_folder leaves it).
Status check_private_folder(const std::filesystem::path& folder);

}  // namespace texmint::platform
