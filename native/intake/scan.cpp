// scan_paths: a depth-first walk in listing order. Folders on the current descent path are
// remembered by identity, so that a cycle of folder links ends that branch of the walk.
#include "intake/scan.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "intake/probe_internal.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/text.h"

namespace texmint::intake {

namespace {

using platform::EntryKind;
using platform::FileFacts;
using platform::FileIdentity;
using NativeString = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<NativeString::value_type>;

constexpr std::array<std::string_view, 6> kSupported{"png", "jpg", "jpeg", "tga", "bmp", "dds"};

// One file about to be listed: its path as joined or given, and its relative path, all in
// the system's own form (turning each into a path object would split it into components).
struct Candidate {
    NativeString path;
    NativeString name;
    std::optional<NativeString> relative;             // nothing: there is no root, use the name
    std::optional<FileFacts> facts;                   // when already queried
    const platform::FolderListing* folder = nullptr;  // the listing it came from, if any
};

// The lower-case supported extension of `name`, or nothing. The supported ones are ASCII, so
// an extension with any other character is none of them.
std::optional<std::string> supported_extension(const NativeString& name) {
    const auto extension = platform::name_extension(NativeView(name));
    if (!extension || extension->size() > 4) return std::nullopt;
    std::string lowered;
    for (const auto c : *extension) {
        const auto code = static_cast<std::make_unsigned_t<decltype(c)>>(c);
        if (code >= 0x80) return std::nullopt;
        lowered.push_back(static_cast<char>(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code));
    }
    if (std::find(kSupported.begin(), kSupported.end(), lowered) == kSupported.end()) {
        return std::nullopt;
    }
    return lowered;
}

// Size and header from one open of the file; the metadata alone when it cannot be opened.
std::optional<ScannedTexture> measure(const Candidate& file, std::string ext) {
    ScannedTexture record;
    record.ext = std::move(ext);
    auto opened = file.folder ? file.folder->open_file(file.name, file.path)
                              : platform::InputFile::open(file.path);
    std::optional<std::uint64_t> size = opened ? opened->size() : std::nullopt;
    if (!size) {
        const auto facts =
            file.facts ? file.facts : platform::file_facts(std::filesystem::path(file.path));
        if (!facts || facts->is_folder) return std::nullopt;
        size = facts->size;
    }
    record.size = *size;
    if (opened) {
        const HeaderFacts header = probe_open_file(*opened, record.ext);
        record.width = header.width;
        record.height = header.height;
        record.has_alpha = header.has_alpha;
    }
    return record;
}

void collect_file(const Candidate& file, std::vector<ScannedTexture>& out) {
    auto ext = supported_extension(file.name);
    if (!ext) return;
    auto record = measure(file, std::move(*ext));
    if (!record) return;
    record->name = platform::native_text(file.name).value_or("texture");
    record->relative_path =
        file.relative ? platform::native_text_lossy(*file.relative) : record->name;
    record->path = platform::native_text_lossy(file.path);
    out.push_back(std::move(*record));
}

// One folder being walked: its listing and how far the walk has got in it.
struct Level {
    NativeString folder;
    NativeString relative;  // empty for the root
    FileIdentity identity;
    platform::FolderListing listing;
    std::size_t next = 0;
};

class FolderWalk {
  public:
    explicit FolderWalk(std::vector<ScannedTexture>& out) : out_(out) {}

    void run(const std::filesystem::path& root, const FileFacts& facts) {
        enter(root.native(), {}, facts.identity);
        while (!levels_.empty()) step();
    }

  private:
    void enter(NativeString folder, NativeString relative, FileIdentity identity) {
        const bool on_descent_path =
            std::any_of(levels_.begin(), levels_.end(),
                        [&](const Level& level) { return level.identity == identity; });
        if (on_descent_path) return;
        auto listing = platform::FolderListing::open(folder);
        if (!listing) return;
        levels_.push_back({std::move(folder), std::move(relative), identity, std::move(*listing)});
    }

    void step() {
        Level& level = levels_.back();
        std::vector<platform::FolderEntry>& entries = level.listing.entries();
        if (level.next == entries.size()) {
            levels_.pop_back();
            return;
        }
        platform::FolderEntry entry = std::move(entries[level.next++]);
        // A plain file is only looked at when its name makes it a texture.
        if (entry.kind == EntryKind::kFile && !supported_extension(entry.name)) return;
        NativeString path = platform::join_name(NativeView(level.folder), NativeView(entry.name));
        NativeString relative =
            level.relative.empty()
                ? entry.name
                : platform::join_name(NativeView(level.relative), NativeView(entry.name));
        visit(std::move(path), std::move(entry), std::move(relative), level.listing);
    }

    // `listing` is the folder's, valid until a deeper level is entered.
    void visit(NativeString path, platform::FolderEntry entry, NativeString relative,
               const platform::FolderListing& listing) {
        std::optional<FileFacts> facts;
        if (entry.kind != EntryKind::kFile) {
            facts = platform::file_facts(std::filesystem::path(path));
            if (!facts) return;
        }
        if (facts && facts->is_folder) {
            enter(std::move(path), std::move(relative), facts->identity);
            return;
        }
        collect_file({std::move(path), std::move(entry.name), std::move(relative), facts, &listing},
                     out_);
    }

    std::vector<ScannedTexture>& out_;
    std::vector<Level> levels_;
};

void scan_one(const std::string& text, std::vector<ScannedTexture>& out) {
    const std::filesystem::path path = platform::path_from_text(text);
    const auto facts = platform::file_facts(path);
    if (!facts) return;
    if (facts->is_folder) {
        FolderWalk(out).run(path, *facts);
        return;
    }
    NativeString name = path.filename().native();
    std::optional<NativeString> relative;
    if (path.has_parent_path()) relative = name;
    collect_file({path.native(), std::move(name), std::move(relative), facts}, out);
}

}  // namespace

std::vector<ScannedTexture> scan_paths(const std::vector<std::string>& paths) {
    std::vector<ScannedTexture> out;
    for (const std::string& text : paths) scan_one(text, out);
    return out;
}

}  // namespace texmint::intake
