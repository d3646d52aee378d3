// What a path names when it is no regular file of data, in the user's words: the reason a
// named pipe, a socket or a device is not taken as a texture wherever it is met (a walk, a
// conversion, a preview, an inspection). Reading one would wait for a writer, or never end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"

namespace texmint::intake {

// "Not a regular file: a named pipe." and so on; nothing for a regular file or a folder.
std::optional<std::string> special_file_reason(platform::SpecialFile special);

// The same for what `path` names (following links); nothing when it cannot be queried.
std::optional<std::string> not_a_regular_file(const std::filesystem::path& path);

}  // namespace texmint::intake
