// scan_paths: a depth-first walk in listing order. Each real folder is walked at most once per
// given path (folders are remembered by identity), so links that lead back or fan out cost
// nothing more than the real tree. The program's own "DDS Output" folders found on the way are
// passed over: converting a folder again does not convert its results.
// The texture files found are measured side by side while the walk goes on; the records keep
// the walk's order.
#include "intake/scan.h"

#include <algorithm>
#include <set>

#include "intake/texture_records.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/parallel.h"
#include "platform/path_parts.h"
#include "platform/text.h"

namespace texmint::intake {

namespace {

using platform::EntryKind;
using platform::FileFacts;
using platform::FileIdentity;
using NativeView = std::basic_string_view<NativeString::value_type>;

// The folder the conversion writes its results into beside each source (names compared as
// this system compares them).
bool is_output_folder(const NativeString& name) {
    const std::optional<std::string> text = platform::native_text(name);
    if (!text) return false;
    if (platform::kNativeStyle == platform::PathStyle::kWindows) {
        return platform::ascii_lower(*text) == platform::ascii_lower(kOutputFolderName);
    }
    return *text == kOutputFolderName;
}

// One folder being walked: its listing and how far the walk has got in it.
struct Level {
    NativeString folder;
    NativeString relative;  // empty for the root
    FileIdentity identity;
    std::vector<platform::FolderEntry> entries;
    std::size_t next = 0;
};

class FolderWalk {
  public:
    explicit FolderWalk(TextureRecords& records) : records_(records) {}

    void run(const std::filesystem::path& root, const FileFacts& facts) {
        enter(root.native(), {}, facts.identity);
        while (!levels_.empty()) step();
    }

  private:
    void enter(NativeString folder, NativeString relative, FileIdentity identity) {
        if (!visited_.insert(identity).second) return;
        auto entries = platform::list_folder(std::filesystem::path(folder));
        if (!entries) return;
        levels_.push_back({std::move(folder), std::move(relative), identity, std::move(*entries)});
    }

    void step() {
        Level& level = levels_.back();
        std::vector<platform::FolderEntry>& entries = level.entries;
        if (level.next == entries.size()) {
            levels_.pop_back();
            return;
        }
        platform::FolderEntry entry = std::move(entries[level.next++]);
        // A plain file is only looked at when its name makes it a texture.
        std::optional<std::string> ext;
        if (entry.kind == EntryKind::kFile) {
            ext = supported_extension(entry.name);
            if (!ext) return;
        }
        NativeString path = platform::join_name(NativeView(level.folder), NativeView(entry.name));
        NativeString relative =
            level.relative.empty()
                ? entry.name
                : platform::join_name(NativeView(level.relative), NativeView(entry.name));
        if (entry.kind == EntryKind::kFile) {
            records_.add({std::move(path), std::move(entry.name), std::move(relative), std::nullopt,
                          true, std::move(*ext)});
            return;
        }
        visit_other(std::move(path), std::move(entry), std::move(relative));
    }

    // An entry the listing could not tell a file: a link, or a folder.
    void visit_other(NativeString path, platform::FolderEntry entry, NativeString relative) {
        const auto facts = platform::file_facts(std::filesystem::path(path));
        if (!facts) return;
        if (facts->is_folder) {
            if (is_output_folder(entry.name)) return;
            enter(std::move(path), std::move(relative), facts->identity);
            return;
        }
        auto ext = supported_extension(entry.name);
        if (!ext) return;
        records_.add({std::move(path), std::move(entry.name), std::move(relative), facts, false,
                      std::move(*ext)});
    }

    TextureRecords& records_;
    std::vector<Level> levels_;
    std::set<FileIdentity> visited_;
};

void scan_one(const std::string& text, TextureRecords& records) {
    const std::filesystem::path path = platform::path_from_text(text);
    const auto facts = platform::file_facts(path);
    if (!facts) return;
    if (facts->is_folder) {
        FolderWalk(records).run(path, *facts);
        return;
    }
    NativeString name = path.filename().native();
    auto ext = supported_extension(name);
    if (!ext) return;
    std::optional<NativeString> relative;
    if (path.has_parent_path()) relative = name;
    records.add(
        {path.native(), std::move(name), std::move(relative), facts, false, std::move(*ext)});
}

}  // namespace

std::vector<ScannedTexture> scan_paths(const std::vector<std::string>& paths) {
    TextureRecords records(platform::reading_threads());
    for (const std::string& text : paths) scan_one(text, records);
    return records.finish();
}

}  // namespace texmint::intake
