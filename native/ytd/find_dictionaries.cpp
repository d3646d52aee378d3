/*
 * Turns paths given as text into a flat list of dictionary files, judged by name without reading
 * their contents. Each path is looked up in turn: a file is tested by its extension, a folder is
 * walked depth first. All results go into one vector handed down the recursion, so they follow the
 * order of the paths, and a file reached through two paths is listed twice.
 */
#include "ytd/find_dictionaries.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/text.h"

namespace texmint::ytd {
namespace {

namespace fs = std::filesystem;

void walk(const fs::path& folder, std::vector<fs::path>& found) {
    const auto entries = platform::list_folder(folder);
    if (!entries) return;
    std::vector<fs::path> files, folders;
    for (const platform::FolderEntry& entry : *entries) {
        const fs::path path = folder / entry.name;
        if (entry.kind == platform::EntryKind::kFolder) {
            folders.push_back(path);
        } else if (is_dictionary_name(path)) {
            files.push_back(path);
        }
    }
    // Sorted so that the result does not depend on the order the system lists entries in: a.ytd
    // and b.ytd of a folder come first, then those in its subfolders.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    found.insert(found.end(), files.begin(), files.end());
    for (const fs::path& sub : folders) walk(sub, found);
}

}  // namespace

// Only the last extension counts: "A.YTD" is a dictionary, "a.ytd.bak" is not.
bool is_dictionary_name(const fs::path& path) {
    return platform::ascii_lower(platform::path_text_lossy(path.extension())) == ".ytd";
}

std::vector<fs::path> find_dictionaries(const std::vector<std::string>& paths) {
    std::vector<fs::path> found;
    for (const std::string& text : paths) {
        const fs::path path = platform::path_from_text(text);
        const auto facts = platform::file_facts(path);
        if (!facts) continue;
        if (facts->is_folder) {
            walk(path, found);
        } else if (is_dictionary_name(path)) {
            found.push_back(path);
        }
    }
    return found;
}

}  // namespace texmint::ytd
