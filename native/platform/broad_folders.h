// Folders that hold far more than a modification's textures: the top of a disk, the user's
// home folder and the folder that holds it, and the system's own folders. Adding one is
// nearly always a slip of the hand, so the window asks first.
#pragma once

#include <filesystem>
#include <vector>

namespace texmint::platform {

enum class BroadFolder {
    kNone,      // an ordinary folder
    kDiskRoot,  // the top of a disk ("/", "C:\")
    kHome,      // the user's home folder
    kHomes,     // the folder holding the users' home folders
    kSystem,    // a folder of the operating system or of installed programs
};

// Where this system keeps the folders above, as real paths.
struct SystemFolders {
    std::vector<std::filesystem::path> homes;   // the home folder, then the folder holding it
    std::vector<std::filesystem::path> system;  // system and program folders
};

// This system's folders (from the environment and the system's own tables).
SystemFolders system_folders();

// What `folder` (a real path: absolute, links resolved) is among them.
BroadFolder classify_folder(const std::filesystem::path& folder, const SystemFolders& known);

}  // namespace texmint::platform
