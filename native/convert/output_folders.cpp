/*
 * Creates output folders on demand and takes back the ones left empty. ensure appends each folder
 * it made to made_, parents before children, and remove_left_empty walks that list backwards; both
 * hold lock_ throughout. check_can_make uses the same upward walk but creates nothing.
 */
#include "convert/output_folders.h"

#include <algorithm>

#include "platform/files.h"

namespace texmint::convert {

namespace fs = std::filesystem;

namespace {

// `folder` and those of its parents that do not exist, the nearest existing part last (an
// empty path when none exists).
std::vector<fs::path> missing_parts(const fs::path& folder, fs::path& existing) {
    // For "/a/b/c" with only "/a" present, this gives "/a/b/c", then "/a/b", and sets `existing`
    // to "/a".
    std::vector<fs::path> missing;
    fs::path part = folder;
    while (!part.empty() && !platform::file_facts(part)) {
        missing.push_back(part);
        fs::path parent = part.parent_path();
        // A root is its own parent, so without this the loop would never end on a missing root.
        if (parent == part) break;
        part = std::move(parent);
    }
    existing = part;
    return missing;
}

}  // namespace

std::error_code OutputFolders::ensure(const fs::path& folder) {
    std::lock_guard<std::mutex> guard(lock_);
    fs::path existing;
    std::vector<fs::path> missing = missing_parts(folder, existing);
    std::reverse(missing.begin(), missing.end());
    for (const fs::path& part : missing) {
        std::error_code ec;
        // False without an error means the folder appeared since the walk; it is not recorded, so
        // it is never removed here.
        if (fs::create_directory(part, ec)) {
            made_.push_back(part);
        } else if (ec) {
            return ec;
        }
    }
    return {};
}

void OutputFolders::remove_left_empty() {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
        // The system removes a folder only when it is empty.
        std::error_code ignored;
        // symlink_status does not follow links, so a link now standing in the folder's place is
        // left alone.
        if (fs::is_directory(fs::symlink_status(*folder, ignored))) fs::remove(*folder, ignored);
    }
    made_.clear();
}

std::error_code check_can_make(const fs::path& folder) {
    fs::path existing;
    missing_parts(folder, existing);
    if (existing.empty()) return {};
    const std::optional<platform::FileFacts> facts = platform::file_facts(existing);
    if (facts && !facts->is_folder) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

}  // namespace texmint::convert
