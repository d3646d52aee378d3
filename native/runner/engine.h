// The external engine: where it must sit and how it is run. Every encode, resize, mipmap
// chain and preview rendering is the engine's work; the program knows it only as a process
// and its arguments.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cancel.h"
#include "platform/result.h"

namespace texmint::runner {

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

// The engine beside the running executable, or the user's words for why it cannot be used.
Result<std::filesystem::path> locate_engine();

// The engine beside `executable` (the outcome of asking for the executable's path).
Result<std::filesystem::path> locate_engine_beside(const Result<std::filesystem::path>& executable,
                                                   const EngineNames& names = kNativeEngine);

// How one run is made.
struct EngineRunSettings {
    const platform::CancelSource* cancel = nullptr;  // ends the run when raised
    unsigned threads = 0;  // at most this many worker threads in the engine; 0: its own choice
};

// What became of one run.
struct EngineRun {
    bool ok = false;         // started, and ended with exit code 0
    bool started = false;    // the engine's process was started
    bool cancelled = false;  // ended because the cancellation was raised
    std::string problem;     // when not ok: the engine's own last word on it, or what happened
};

// Runs the engine with `arguments`, its output captured; the engine's messages are looked at
// only to say why a run failed.
EngineRun run_engine(const std::filesystem::path& engine, const std::vector<std::string>& arguments,
                     const EngineRunSettings& settings = {});

// Whether the engine at `engine` is this program's own, which knows the mipmap options -srgb,
// -nmap-mips and -keepcoverage: the second line of its `--version` says so. Any other engine
// (another texconv, one that cannot be run) is given none of them.
bool engine_has_mip_options(const std::filesystem::path& engine);

// Whether `version` (what `texconv --version` printed) names the three options on the line that
// starts with "Quillmoor Texmint engine options:".
bool version_names_mip_options(std::string_view version);

// The path the engine is given for `source`: the text itself when it is an absolute path, else
// made absolute against the current folder (a relative name such as "-o.png" must never read as
// an option).
std::string engine_source_argument(std::string_view source);

// The environment variable that caps the engine's worker threads.
inline constexpr std::string_view kEngineThreadsVariable = "TEXCONV_THREADS";

}  // namespace texmint::runner
