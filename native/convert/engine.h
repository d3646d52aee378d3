// The external engine: where it must sit, the private work folders it writes into,
// and how it is run. Every encode, resize and mipmap chain is the engine's work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace texmint::convert {

// The per-platform names: the engine's file beside the program, and the sentence
// that tells the user where to keep it.
struct EngineNames {
    std::string_view file_name;
    std::string_view missing_message;
};

inline constexpr EngineNames kWindowsEngine{
    "texconv.exe",
    "DDS engine missing. Keep texconv.exe in the same folder as Quillmoor Texmint.exe"};
inline constexpr EngineNames kLinuxEngine{
    "texconv", "DDS engine missing. Keep texconv in the same folder as quillmoor-texmint"};

inline constexpr EngineNames kNativeEngine =
#ifdef _WIN32
    kWindowsEngine;
#else
    kLinuxEngine;
#endif

// The folders under the user's temporary directory.
inline constexpr std::string_view kTempRootName = "QuillmoorTexmint";
inline constexpr std::string_view kWorkRootName = "convert";

// The engine beside the running executable, or the user's words for why it cannot be used.
Result<std::filesystem::path> locate_engine();

// The engine beside `executable` (the outcome of asking for the executable's path).
Result<std::filesystem::path> locate_engine_beside(const Result<std::filesystem::path>& executable,
                                                   const EngineNames& names = kNativeEngine);

// A fresh private work folder for converting `source` (the path text as received),
// named by a hash of that text and the current time.
Result<std::filesystem::path> create_work_folder(std::string_view source);

// The work folder's name: SipHash-1-3 (zero key) over the UTF-8 source text, a 0xFF byte
// and the time in nanoseconds since 1970 as 16 little-endian bytes.
std::string work_key(std::string_view source, unsigned __int128 time_ns);

// Runs the engine with `arguments`, output captured and dropped. True when it could be
// started and ended with exit code 0.
bool run_engine(const std::filesystem::path& engine, const std::vector<std::string>& arguments);

// Deletes a work folder with everything in it; failures are ignored.
void remove_work_folder(const std::filesystem::path& folder);

// Creates (or checks) the private folder `temp/QuillmoorTexmint/<area>`, each level the
// user's own, and answers its full path (also when the temporary directory is relative).
// The error is the system's description of what went wrong.
Result<std::filesystem::path> private_temp_area(std::string_view area);

}  // namespace texmint::convert
