// scan_paths: a depth-first walk in listing order. Each real folder is walked at most once per
// given path (folders are remembered by identity), so links that lead back or fan out cost
// nothing more than the real tree. The program's own "DDS Output" folders found on the way are
// passed over: converting a folder again does not convert its results.
// The texture files found are measured side by side while the walk goes on; the records keep
// the walk's order. What the walk cannot take is said, never passed over in silence: a folder
// it cannot read, a texture or dictionary that is no regular file, a name that is not valid
// text (a path the page could not send back), a DDS file that is no 2D texture.
#include "intake/scan.h"

#include <algorithm>
#include <set>

#include "intake/file_kind.h"
#include "intake/texture_records.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/parallel.h"
#include "platform/path_parts.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::intake {

namespace {

using platform::EntryKind;
using platform::FileFacts;
using platform::FileIdentity;
using platform::SpecialFile;
using NativeView = std::basic_string_view<NativeString::value_type>;
using Clock = std::chrono::steady_clock;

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

// A texture dictionary's name: ".ytd" in any letter case.
bool is_dictionary_name(const NativeString& name) {
    const auto extension = platform::name_extension(NativeView(name));
    if (!extension || extension->size() != 3) return false;
    const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return lower((*extension)[0]) == 'y' && lower((*extension)[1]) == 't' &&
           lower((*extension)[2]) == 'd';
}

std::string special_reason(SpecialFile special) {
    return special_file_reason(special).value_or("Not a regular file.");
}

const std::string kBadFileName =
    "The name is not valid UTF-8 text, so it cannot be passed on; rename the file to use it.";
const std::string kBadFolderName =
    "The folder's name is not valid UTF-8 text, so what it holds cannot be passed on; rename "
    "the folder to use it.";

std::string unreadable_folder(const std::error_code& error) {
    return "The folder could not be read: " + platform::describe(error);
}

std::string unfinished_folder(const std::error_code& error) {
    return "The folder could not be read to its end: " + platform::describe(error);
}

std::string unreachable_entry(const std::error_code& error) {
    return "It could not be read: " + platform::describe(error);
}

// A path's own bytes where they are not text, for the command line to write escaped (a POSIX
// name is bytes); on Windows the text with U+FFFD is all there is to show.
std::string raw_bytes(const NativeString& native) {
#ifdef _WIN32
    (void)native;
    return {};
#else
    return platform::native_text(native) ? std::string() : native;
#endif
}

// What one scan gathers beside the textures, and how it is watched and stopped.
class ScanState {
  public:
    ScanState(const ScanSettings& settings, TextureRecords& records)
        : settings_(settings), records_(records) {}

    TextureRecords& records() { return records_; }
    std::vector<FoundDictionary>& dictionaries() { return dictionaries_; }

    void problem(const NativeString& path, std::string reason, bool is_folder = false) {
        ScanProblem found{platform::native_text_lossy(path), std::move(reason), is_folder};
        found.raw_path = raw_bytes(path);
        records_.add_problem(std::move(found));
    }

    void add_dictionary(NativeString path, const NativeString& name,
                        const std::optional<NativeString>& relative, std::uint64_t size) {
        std::string name_text = platform::native_text_lossy(name);
        std::string relative_text = relative ? platform::native_text_lossy(*relative) : name_text;
        dictionaries_.push_back({platform::native_text_lossy(path), std::move(name_text),
                                 std::move(relative_text), size});
    }

    // Counts what the walk met; false once the scan is cancelled.
    bool met(bool folder) {
        ++(folder ? counts_.folders : counts_.files);
        if (settings_.progress && ++since_check_ >= kEntriesPerClockCheck) {
            since_check_ = 0;
            const Clock::time_point now = Clock::now();
            if (now - last_report_ >= settings_.progress_interval) {
                last_report_ = now;
                settings_.progress(counts_);
            }
        }
        return !cancelled();
    }

    bool cancelled() const { return settings_.cancel && settings_.cancel->cancelled(); }

  private:
    // The clock is read once per this many entries: cheap beside a listing, often enough that
    // a slow folder (a network share) still reports about every interval. The first check
    // reports at once, so that a walk of more than a few entries is seen to have started.
    static constexpr unsigned kEntriesPerClockCheck = 64;

    const ScanSettings& settings_;
    TextureRecords& records_;
    std::vector<FoundDictionary> dictionaries_;
    ScanCounts counts_;
    unsigned since_check_ = 0;
    Clock::time_point last_report_{};  // long ago: the first check reports
};

// What a name that is neither a folder to walk nor nothing is: a texture, a dictionary, or
// another file the walk passes over.
enum class Wanted { kTexture, kDictionary, kNone };

Wanted wanted_kind(const NativeString& name, std::optional<std::string>& ext) {
    ext = supported_extension(name);
    if (ext) return Wanted::kTexture;
    return is_dictionary_name(name) ? Wanted::kDictionary : Wanted::kNone;
}

// A texture or dictionary file, by name; `facts` when already queried (they must be, for
// what the listing did not call a regular file).
void take(ScanState& state, NativeString path, NativeString name,
          std::optional<NativeString> relative, std::optional<FileFacts> facts, Wanted wanted,
          std::optional<std::string> ext) {
    if (facts && facts->special != SpecialFile::kNone) {
        state.problem(path, special_reason(facts->special));
        return;
    }
    if (wanted == Wanted::kDictionary) {
        if (!facts) {
            std::error_code error;
            facts = platform::file_facts(std::filesystem::path(path), error);
            if (!facts) {
                state.problem(path, unreachable_entry(error));
                return;
            }
        }
        state.add_dictionary(std::move(path), name, relative, facts->size);
        return;
    }
    const bool listed_regular = !facts;
    state.records().add({std::move(path), std::move(name), std::move(relative), facts,
                         listed_regular, std::move(*ext)});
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
    explicit FolderWalk(ScanState& state) : state_(state) {}

    // False when the scan was cancelled.
    bool run(const std::filesystem::path& root, const FileFacts& facts) {
        enter(root.native(), {}, facts.identity);
        while (!levels_.empty()) {
            if (!step()) return false;
        }
        return true;
    }

  private:
    void enter(NativeString folder, NativeString relative, FileIdentity identity) {
        if (!visited_.insert(identity).second) return;
        platform::FolderListing listing = platform::read_folder(std::filesystem::path(folder));
        if (!listing.opened) {
            state_.problem(folder, unreadable_folder(listing.error), true);
            return;
        }
        if (listing.error) state_.problem(folder, unfinished_folder(listing.error), true);
        levels_.push_back(
            {std::move(folder), std::move(relative), identity, std::move(listing.entries)});
    }

    bool step() {
        Level& level = levels_.back();
        std::vector<platform::FolderEntry>& entries = level.entries;
        if (level.next == entries.size()) {
            levels_.pop_back();
            return true;
        }
        platform::FolderEntry entry = std::move(entries[level.next++]);
        if (!state_.met(entry.kind == EntryKind::kFolder)) return false;
        // A plain file is only looked at when its name makes it a texture or a dictionary.
        std::optional<std::string> ext;
        const Wanted wanted =
            entry.kind == EntryKind::kFolder ? Wanted::kNone : wanted_kind(entry.name, ext);
        if (entry.kind == EntryKind::kFile && wanted == Wanted::kNone) return true;
        NativeString path = platform::join_name(NativeView(level.folder), NativeView(entry.name));
        NativeString relative =
            level.relative.empty()
                ? entry.name
                : platform::join_name(NativeView(level.relative), NativeView(entry.name));
        if (wanted != Wanted::kNone && !platform::native_text(entry.name)) {
            state_.problem(path, kBadFileName);
            return true;
        }
        if (entry.kind == EntryKind::kFile) {
            take(state_, std::move(path), std::move(entry.name), std::move(relative), std::nullopt,
                 wanted, std::move(ext));
            return true;
        }
        visit_other(std::move(path), std::move(entry), std::move(relative), wanted, std::move(ext));
        return true;
    }

    // An entry the listing could not tell a regular file: a link, a folder, or something else.
    void visit_other(NativeString path, platform::FolderEntry entry, NativeString relative,
                     Wanted wanted, std::optional<std::string> ext) {
        std::error_code error;
        const auto facts = platform::file_facts(std::filesystem::path(path), error);
        if (!facts) {
            // A link that leads nowhere names nothing to take; anything else is said.
            const bool gone = error == std::errc::no_such_file_or_directory ||
                              error == std::errc::not_a_directory;
            if (wanted != Wanted::kNone || !gone) state_.problem(path, unreachable_entry(error));
            return;
        }
        if (facts->is_folder) {
            if (is_output_folder(entry.name)) return;
            if (!platform::native_text(entry.name)) {
                state_.problem(path, kBadFolderName, true);
                return;
            }
            enter(std::move(path), std::move(relative), facts->identity);
            return;
        }
        if (wanted == Wanted::kNone) return;
        take(state_, std::move(path), std::move(entry.name), std::move(relative), facts, wanted,
             std::move(ext));
    }

    ScanState& state_;
    std::vector<Level> levels_;
    std::set<FileIdentity> visited_;
};

// False when the scan was cancelled.
bool scan_one(const std::string& text, ScanState& state) {
    const std::filesystem::path path = platform::path_from_text(text);
    std::error_code error;
    const auto facts = platform::file_facts(path, error);
    if (!facts) {
        state.problem(path.native(), unreachable_entry(error));
        return true;
    }
    if (!platform::native_text(path.native())) {
        state.problem(path.native(), facts->is_folder ? kBadFolderName : kBadFileName,
                      facts->is_folder);
        return true;
    }
    if (facts->is_folder) return FolderWalk(state).run(path, *facts);
    if (facts->special != SpecialFile::kNone) {
        state.problem(path.native(), special_reason(facts->special));
        return true;
    }
    NativeString name = path.filename().native();
    std::optional<std::string> ext;
    const Wanted wanted = wanted_kind(name, ext);
    if (wanted == Wanted::kNone) return true;
    std::optional<NativeString> relative;
    if (path.has_parent_path()) relative = name;
    take(state, path.native(), std::move(name), std::move(relative), facts, wanted, std::move(ext));
    return true;
}

}  // namespace

std::optional<ScanResult> scan_paths(const std::vector<std::string>& paths,
                                     const ScanSettings& settings) {
    TextureRecords records(platform::reading_threads(), settings.cancel);
    ScanState state(settings, records);
    for (const std::string& text : paths) {
        if (state.cancelled() || !scan_one(text, state)) return std::nullopt;
    }
    MeasuredFiles measured = records.finish();
    if (state.cancelled()) return std::nullopt;
    return ScanResult{std::move(measured.textures), std::move(state.dictionaries()),
                      std::move(measured.problems)};
}

std::vector<ScannedTexture> scan_paths(const std::vector<std::string>& paths) {
    return std::move(scan_paths(paths, {})->textures);
}

}  // namespace texmint::intake
