// The program's private folders under the user's temporary directory: "QuillmoorTexmint",
// with "convert" (one work folder per texture being converted, removed when it is done) and
// "previews" (renderings kept as a cache). Each level is a real folder of the user's own,
// closed to others; anything else found there is refused, never used.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace texmint::runner {

inline constexpr std::string_view kTempRootName = "QuillmoorTexmint";
inline constexpr std::string_view kWorkRootName = "convert";
inline constexpr std::string_view kPreviewRootName = "previews";

// Creates (or checks) `temp/QuillmoorTexmint/<area>` and answers its full path (also when the
// temporary directory is given relative). The error is the system's description.
Result<std::filesystem::path> private_temp_area(std::string_view area);

// A fresh private folder inside `parent`, never one that existed before: named by SipHash-1-3
// (zero key) over the UTF-8 `source` text, a 0xFF byte, the time in nanoseconds since 1970 as
// 16 little-endian bytes, and (after a name was taken) a count. The error is the system's.
Result<std::filesystem::path> create_fresh_folder(const std::filesystem::path& parent,
                                                  std::string_view source);

// The name create_fresh_folder gives on its first try.
std::string work_key(std::string_view source, unsigned __int128 time_ns);

// A fresh work folder under "convert" for converting `source` (the path text as received);
// the error reads "Could not create temporary folder: {}".
Result<std::filesystem::path> create_work_folder(std::string_view source);

// Deletes a folder with everything in it; failures are ignored (it is the program's own).
void remove_folder(const std::filesystem::path& folder);

// The first entry `folder` lists whose extension is `ext` (three letters, any letter case);
// entries that cannot be read are passed over. Nothing when there is none or no listing.
std::optional<std::filesystem::path> find_first_with_extension(const std::filesystem::path& folder,
                                                               std::string_view ext);

}  // namespace texmint::runner
