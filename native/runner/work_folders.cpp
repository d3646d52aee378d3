#include "runner/work_folders.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/siphash.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::runner {

namespace fs = std::filesystem;

namespace {

constexpr int kFreshFolderAttempts = 64;
// How often a new work folder is made again when a cleaner of another run took it away first.
constexpr int kOwnershipAttempts = 8;
// Less room than this holds no engine's file.
constexpr std::uint64_t kLeastRoom = 64 * 1024;

using Unit = fs::path::value_type;

fs::path named(std::string_view name) {
    return platform::path_from_text(name);
}

bool has_extension(const fs::path::string_type& name, std::string_view lower_ext) {
    const auto ext = platform::name_extension(platform::NativeView(name));
    if (!ext || ext->size() != lower_ext.size()) return false;
    return platform::ascii_lower(platform::native_text_lossy(*ext)) == lower_ext;
}

// The name platform::temporary_name_in gives: ".tm-<key>.part".
bool is_temporary_name(const fs::path& file) {
    const std::string name = platform::path_text_lossy(file.filename());
    return name.size() > 9 && name.starts_with(".tm-") && name.ends_with(".part");
}

// The temporaries a work folder noted, each ended by a NUL in the system's own units.
std::vector<fs::path> noted_temporaries(const fs::path& folder) {
    std::ifstream in(folder / named(kTemporariesName), std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::path::string_type units(bytes.size() / sizeof(Unit), Unit{});
    std::memcpy(units.data(), bytes.data(), units.size() * sizeof(Unit));
    std::vector<fs::path> files;
    std::size_t start = 0;
    for (std::size_t end; (end = units.find(Unit{}, start)) != fs::path::string_type::npos;
         start = end + 1) {
        if (end > start) files.emplace_back(units.substr(start, end - start));
    }
    return files;
}

// Removes `folder` while its lock is held here: the temporaries it noted, what it holds, its
// lock file, the folder itself. Failures are passed over: what stays is nobody's, and the next
// cleaner takes it.
void remove_held(const fs::path& folder, std::optional<platform::LockFile>& lock) {
    for (const fs::path& file : noted_temporaries(folder)) {
        std::error_code ignored;
        if (is_temporary_name(file)) fs::remove(file, ignored);
    }
    const fs::path lock_file = folder / named(kLockName);
    if (auto entries = platform::list_folder(folder)) {
        for (const platform::FolderEntry& entry : *entries) {
            if (entry.name == lock_file.filename().native()) continue;
            std::error_code ignored;
            fs::remove_all(folder / entry.name, ignored);
        }
    }
    std::error_code ignored;
    fs::remove(lock_file, ignored);  // here; on Windows the file goes as the lock is released
    lock.reset();
    fs::remove(folder, ignored);
}

// The lock of `folder` when no live process owns it. A folder without a lock file is nobody's
// (its process died before it made one, or it is being made right now): whoever creates the
// lock file owns the folder, and a maker that loses gives up the folder and makes another.
std::optional<platform::LockFile> take_abandoned_folder(const fs::path& folder) {
    const fs::path lock_file = folder / named(kLockName);
    for (int attempt = 0; attempt < 2; ++attempt) {
        platform::TakenLock taken = platform::LockFile::take_abandoned(lock_file);
        if (taken.probe == platform::LockProbe::kHeld) return std::nullopt;
        if (taken.probe == platform::LockProbe::kTaken) {
            if (!taken.lock->is_at(lock_file)) return std::nullopt;  // another cleaner's
            return std::move(taken.lock);
        }
        std::error_code error;
        if (auto made = platform::LockFile::create(lock_file, error)) return made;
        if (error != std::errc::file_exists) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::path> fresh_folder(const fs::path& parent, std::string_view source,
                                     std::error_code& ec) {
    ec = std::make_error_code(std::errc::file_exists);
    const unsigned __int128 now = platform::wall_clock_ns();
    for (int attempt = 0; attempt < kFreshFolderAttempts; ++attempt) {
        std::string key = work_key(source, now);
        if (attempt > 0) {
            platform::SipHasher hasher = platform::folder_key_hasher();
            hasher.write(key);
            hasher.write_u64_le(static_cast<std::uint64_t>(attempt));
            key = platform::hex_key(hasher.finish());
        }
        const fs::path folder = parent / key;
        ec = platform::create_private_folder(folder);
        if (!ec) return folder;
        if (ec != std::errc::file_exists) return std::nullopt;
    }
    return std::nullopt;
}

Error work_folder_failure(const fs::path& root, const fs::path& at, const std::error_code& ec) {
    if (platform::is_disk_full(ec)) return make_error(work_volume_full_message(root));
    return make_error("Could not create temporary folder: " + platform::path_text_lossy(at) + ": " +
                      platform::describe(ec));
}

}  // namespace

Result<fs::path> private_temp_root() {
    Result<std::vector<fs::path>> places = platform::private_folder_places(kTempRootName);
    if (!places) return places.failure();
    std::optional<Error> first_failure;
    for (const fs::path& place : *places) {
        Status made = platform::ensure_private_folder(place);
        if (made) return place;
        if (!first_failure) first_failure = made.failure();
    }
    if (!first_failure) return make_error("no place for the program's private folder");
    return *first_failure;
}

Result<fs::path> private_temp_area(std::string_view area) {
    Result<fs::path> root = private_temp_root();
    if (!root) return root;
    fs::path folder = *root / named(area);
    if (Status made = platform::ensure_private_folder(folder); !made) return made.failure();
    return folder;
}

std::string work_key(std::string_view source, unsigned __int128 time_ns) {
    platform::SipHasher hasher = platform::folder_key_hasher();
    hasher.write(source);
    hasher.write_u8(0xFF);
    hasher.write_u128_le(time_ns);
    return platform::hex_key(hasher.finish());
}

Result<fs::path> create_fresh_folder(const fs::path& parent, std::string_view source) {
    std::error_code ec;
    if (std::optional<fs::path> folder = fresh_folder(parent, source, ec)) return *folder;
    return make_error(platform::path_text_lossy(parent) + ": " + platform::describe(ec));
}

WorkFolder::WorkFolder(fs::path path, platform::LockFile lock)
    : path_(std::move(path)), lock_(std::move(lock)) {}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), lock_(std::move(other.lock_)) {
    other.lock_.reset();
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
        lock_ = std::move(other.lock_);
        other.lock_.reset();
    }
    return *this;
}

WorkFolder::~WorkFolder() {
    remove();
}

void WorkFolder::remove() {
    if (path_.empty()) return;
    remove_held(path_, lock_);
    path_.clear();
}

// A note that cannot be written costs nothing now: only if this process then died during the
// copy would its temporary stay behind.
void WorkFolder::note_temporary(const fs::path& file) const {
    std::ofstream out(path_ / named(kTemporariesName), std::ios::binary | std::ios::app);
    const fs::path::string_type& units = file.native();
    const Unit end{};
    out.write(reinterpret_cast<const char*>(units.data()),
              static_cast<std::streamsize>(units.size() * sizeof(Unit)));
    out.write(reinterpret_cast<const char*>(&end), sizeof end);
}

Result<WorkFolder> create_work_folder(std::string_view source) {
    Result<fs::path> root = private_temp_area(kWorkRootName);
    if (!root) return make_error("Could not create temporary folder: " + root.error());
    remove_abandoned_work_folders(*root);
    for (int attempt = 0; attempt < kOwnershipAttempts; ++attempt) {
        std::error_code ec;
        const std::optional<fs::path> folder = fresh_folder(*root, source, ec);
        if (!folder) return work_folder_failure(*root, *root, ec);
        const fs::path lock_file = *folder / named(kLockName);
        std::optional<platform::LockFile> lock = platform::LockFile::create(lock_file, ec);
        if (lock && lock->is_at(lock_file)) return WorkFolder(*folder, std::move(*lock));
        // A cleaner took the new folder before its lock was made: it removes it; make another.
        const bool taken = lock || ec == std::errc::no_such_file_or_directory ||
                           ec == std::errc::file_exists ||
                           ec == std::errc::resource_unavailable_try_again;
        if (taken) continue;
        remove_folder(*folder);
        return work_folder_failure(*root, *folder, ec);
    }
    return make_error("Could not create temporary folder: " + platform::path_text_lossy(*root) +
                      ": other runs kept removing the new folders");
}

void remove_abandoned_work_folders(const fs::path& work_root) {
    std::optional<std::vector<platform::FolderEntry>> entries = platform::list_folder(work_root);
    if (!entries) return;
    for (const platform::FolderEntry& entry : *entries) {
        const fs::path folder = work_root / entry.name;
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(folder, ec)) || ec) continue;
        std::optional<platform::LockFile> lock = take_abandoned_folder(folder);
        if (lock) remove_held(folder, lock);
    }
}

std::string work_volume_full_message(const fs::path& folder) {
    return std::string(platform::kNoSpaceText) +
           " for the work folder: " + platform::path_text_lossy(folder);
}

bool has_no_room_for(const fs::path& folder, std::uint64_t bytes) {
    const std::optional<std::uint64_t> room = platform::available_bytes(folder);
    return room && *room < std::max(bytes, kLeastRoom);
}

void remove_folder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::optional<fs::path> find_first_with_extension(const fs::path& folder, std::string_view ext) {
    std::optional<std::vector<platform::FolderEntry>> entries = platform::list_folder(folder);
    if (!entries) return std::nullopt;
    for (const platform::FolderEntry& entry : *entries) {
        if (has_extension(entry.name, ext)) return folder / entry.name;
    }
    return std::nullopt;
}

}  // namespace texmint::runner
