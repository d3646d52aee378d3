#include "platform/broad_folders.h"

#include <algorithm>

namespace texmint::platform {
namespace {

namespace fs = std::filesystem;

// The folder's path without "." and ".." parts or a trailing separator.
fs::path tidy(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

bool same_folder(const fs::path& a, const fs::path& b) {
    return !b.empty() && tidy(a) == tidy(b);
}

bool among(const fs::path& folder, const std::vector<fs::path>& list) {
    return std::any_of(list.begin(), list.end(),
                       [&](const fs::path& known) { return same_folder(folder, known); });
}

}  // namespace

BroadFolder classify_folder(const fs::path& folder, const SystemFolders& known) {
    const fs::path normal = tidy(folder);
    if (normal.has_root_path() && normal == normal.root_path()) return BroadFolder::kDiskRoot;
    if (!normal.has_relative_path() && normal.has_root_name()) return BroadFolder::kDiskRoot;
    if (!known.homes.empty() && same_folder(normal, known.homes.front())) return BroadFolder::kHome;
    if (among(normal, known.homes)) return BroadFolder::kHomes;
    if (among(normal, known.system)) return BroadFolder::kSystem;
    return BroadFolder::kNone;
}

}  // namespace texmint::platform
