// The engine's command line: the subset of texconv's options that its users know, with the same
// meanings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dds_write.h"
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
    std::vector<std::filesystem::path> files;
};

enum class Action { kConvert, kHelp, kVersion };

struct Invocation {
    Action action = Action::kConvert;
    Options options;
};

// Parses the arguments after the program name. Option names and the values of -ft, -f and -if
// are matched without regard to letter case; "--" ends the options. Unknown options, missing or
// bad values and a command line without files are errors.
Result<Invocation> parse_command_line(const std::vector<std::string>& arguments);

// The usage text that --help prints.
std::string usage_text();

}  // namespace texmint::engine
