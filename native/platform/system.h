// What the system tells about this process and its user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "result.h"

namespace texmint::platform {

// The running executable's full path (/proc/self/exe here, GetModuleFileNameW on Windows).
Result<std::filesystem::path> executable_path();

// The user's temporary directory.
Result<std::filesystem::path> temp_directory();

// Where this user's private folder called `name` may go, best first, each path absolute. In
// a temporary directory that only the user (and the administrator) can change, that is
// `name` in it. Where other users share it (Linux's /tmp, or any folder others may write in),
// it is `name-<uid>` there, then `name` in $XDG_RUNTIME_DIR and in the user's cache folder
// when those are the user's own: a folder another user made under the first name never stops
// this one. On Windows (a temporary directory per user) it is `name` in %TEMP%.
Result<std::vector<std::filesystem::path>> private_folder_places(std::string_view name);

// True for the errors of a full volume.
bool is_disk_full(const std::error_code& error);

// The words for a full volume, the same on every system.
inline constexpr std::string_view kNoSpaceText = "No space left on device";

// The bytes this user may still write on the volume that holds `path`; nothing when the
// system does not say.
std::optional<std::uint64_t> available_bytes(const std::filesystem::path& path);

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
