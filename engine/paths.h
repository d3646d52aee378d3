// Paths as the command line gives them and as messages show them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace texmint::engine {

// A path from command-line text: UTF-8 on Windows, the file system's own bytes elsewhere.
std::filesystem::path path_from_argument(std::string_view text);

// The path as text for messages, in the same encoding.
std::string path_for_display(const std::filesystem::path& path);

}  // namespace texmint::engine
