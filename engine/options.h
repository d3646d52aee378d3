// The engine's command line: the subset of texconv's options that its users know, with the same
// meanings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bc/bc.h"
#include "dds_write.h"
#include "mip_settings.h"
#include "resample.h"
#include "result.h"
#include "sizes.h"

namespace texmint::engine {

enum class FileType { kDds, kPng };

struct Options {
    FileType file_type = FileType::kDds;
    PixelFormat format = PixelFormat::kRGBA8;
    Filter filter = Filter::kFant;
    std::uint32_t mip_levels = 0;  // 0: the full chain
    SizeRequest size;
    bool overwrite = false;                           // -y
    std::optional<std::filesystem::path> output_dir;  // -o; else beside each source
    bool show_logo = true;
    unsigned threads = 0;  // -singleproc: 1; 0: no limit of its own
    bc::ColourSearch colour_search = bc::ColourSearch::kFast;  // -bc x: exhaustive
    MipSettings mips;                                          // -srgb, -nmap-mips, -keepcoverage
    std::vector<std::filesystem::path> files;
};

enum class Action { kConvert, kHelp, kVersion };

struct Invocation {
    Action action = Action::kConvert;
    Options options;
};

// Parses the arguments after the program name. Option names and the values of -ft, -f and -if
// are matched without regard to letter case; "--" ends the options. Unknown options, missing or
// bad values, -srgb with -nmap-mips and a command line without files are errors.
Result<Invocation> parse_command_line(const std::vector<std::string>& arguments);

// The usage text that --help prints: every option, value and default from the tables the parser
// reads.
std::string usage_text();

// What --version prints after the banner: one line that names this engine and the options of its
// own that other texconv builds do not know, so that a caller can tell before it passes them.
// The line starts with kEngineLinePrefix and lists the options' names separated by spaces.
inline constexpr std::string_view kEngineLinePrefix = "Quillmoor Texmint engine options:";
std::string engine_line();

// The environment variable that caps the threads of one run, for callers that run several at once.
inline constexpr const char* kThreadsVariable = "TEXCONV_THREADS";

// How many threads a run may use: the lower of -singleproc's 1 and `variable` (the value of
// TEXCONV_THREADS, when set), never more than the machine's cores; without either, all cores. A
// value that is not a whole number from 1 is ignored with a warning to `warnings`.
unsigned threads_for_run(const Options& options, const char* variable, std::ostream& warnings);

}  // namespace texmint::engine
