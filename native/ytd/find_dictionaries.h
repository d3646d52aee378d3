// The texture dictionaries (.ytd files, any letter case) among files and in folders and their
// subfolders, as `budget` counts them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace texmint::ytd {

// Files given by name count when they end in ".ytd"; folders are walked (links to folders
// are not followed), each folder's dictionaries in name order, subfolders after. Paths that
// do not exist or cannot be listed give nothing.
std::vector<std::filesystem::path> find_dictionaries(const std::vector<std::string>& paths);

bool is_dictionary_name(const std::filesystem::path& path);

}  // namespace texmint::ytd
