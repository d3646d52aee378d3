// The program's private folders under the user's temporary directory: "QuillmoorTexmint"
// (or, where other users share that directory, a folder of this user's own: see
// platform::private_folder_places), with "convert" (one work folder per engine run: a texture
// being converted, a preview being rendered; removed when it is done) and "previews"
// (renderings kept as a cache). Each level is a real folder of the user's own, closed to
// others; anything else found there is refused, never used.
//
// A work folder holds a lock file for as long as its process works in it. Whoever makes a
// work folder first removes those whose lock nobody holds (their process died: killed, or the
// machine went down), with the temporaries they had noted beside outputs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/lock_file.h"
#include "platform/result.h"

namespace texmint::runner {

inline constexpr std::string_view kTempRootName = "QuillmoorTexmint";
inline constexpr std::string_view kWorkRootName = "convert";
inline constexpr std::string_view kPreviewRootName = "previews";

// The names inside a work folder that are not the engine's.
inline constexpr std::string_view kLockName = "texmint.lock";
inline constexpr std::string_view kTemporariesName = "temporaries";

// The private root: the first of platform::private_folder_places that is (or can be made)
// the user's private folder; the error is the first place's reason.
Result<std::filesystem::path> private_temp_root();

// Creates (or checks) `<private root>/<area>` and answers its full path (also when the
// temporary directory is given relative). The error is the system's description.
Result<std::filesystem::path> private_temp_area(std::string_view area);

// A fresh private folder inside `parent`, never one that existed before: named by SipHash-1-3
// (zero key) over the UTF-8 `source` text, a 0xFF byte, the time in nanoseconds since 1970 as
// 16 little-endian bytes, and (after a name was taken) a count. The error is the system's.
Result<std::filesystem::path> create_fresh_folder(const std::filesystem::path& parent,
                                                  std::string_view source);

// The name create_fresh_folder gives on its first try.
std::string work_key(std::string_view source, unsigned __int128 time_ns);

// A work folder of this process: locked while the object lives, removed with everything in
// it (and the temporaries noted) when it goes.
class WorkFolder {
  public:
    WorkFolder(std::filesystem::path path, platform::LockFile lock);
    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    const std::filesystem::path& path() const { return path_; }

    // Notes a temporary file that work for this folder is about to create elsewhere (beside an
    // output, for a copy across volumes). Whoever removes the folder removes it too.
    void note_temporary(const std::filesystem::path& file) const;

  private:
    void remove();

    std::filesystem::path path_;
    std::optional<platform::LockFile> lock_;
};

// A fresh work folder under "convert" for work on `source` (the path text as received), after
// the abandoned ones there were removed. The error reads "Could not create temporary folder:
// {}", or "No space left on device for the work folder: {folder}" when its volume is full.
Result<WorkFolder> create_work_folder(std::string_view source);

// Removes each folder in `work_root` that no live process owns (its lock file is held by
// nobody, or it has none), with the temporaries it noted.
void remove_abandoned_work_folders(const std::filesystem::path& work_root);

// "No space left on device for the work folder: {folder}".
std::string work_volume_full_message(const std::filesystem::path& folder);

// True when the volume of `folder` cannot hold `bytes` more (nor 64 KiB): after an engine run
// failed, this tells that the work volume was full.
bool has_no_room_for(const std::filesystem::path& folder, std::uint64_t bytes);

// Deletes a folder with everything in it; failures are ignored (it is the program's own).
void remove_folder(const std::filesystem::path& folder);

// The first entry `folder` lists whose extension is `ext` (three letters, any letter case);
// entries that cannot be read are passed over. Nothing when there is none or no listing.
std::optional<std::filesystem::path> find_first_with_extension(const std::filesystem::path& folder,
                                                               std::string_view ext);

}  // namespace texmint::runner
