#include "options.h"

#include "paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>

namespace texmint::engine {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Error bad_value(std::string_view option, std::string_view value, std::string_view expected) {
    return make_error("invalid value \"" + std::string(value) + "\" for " + std::string(option) +
                      ": expected " + std::string(expected));
}

Result<std::uint32_t> number(std::string_view option, std::string_view text, std::uint32_t min,
                             std::uint32_t max) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const std::string range =
        "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return bad_value(option, text, range);
    }
    return value;
}

using Setter = std::function<Status(Options&, std::string_view option, std::string_view value)>;

struct OptionSpec {
    std::string_view name;
    bool takes_value;
    Setter apply;
};

Status set_file_type(Options& o, std::string_view option, std::string_view value) {
    const std::string v = lower(value);
    if (v == "dds")
        o.file_type = FileType::kDds;
    else if (v == "png")
        o.file_type = FileType::kPng;
    else
        return bad_value(option, value, "dds or png");
    return Done{};
}

Status set_format(Options& o, std::string_view option, std::string_view value) {
    auto format = pixel_format_named(value);
    if (!format) {
        return bad_value(option, value, "BC1_UNORM, BC3_UNORM, R8G8B8A8_UNORM or B8G8R8A8_UNORM");
    }
    o.format = *format;
    return Done{};
}

Status set_filter(Options& o, std::string_view option, std::string_view value) {
    auto filter = filter_named(value);
    if (!filter) return bad_value(option, value, "POINT, LINEAR, CUBIC, FANT, BOX or TRIANGLE");
    o.filter = *filter;
    return Done{};
}

Status set_side(std::optional<std::uint32_t>& side, std::string_view option,
                std::string_view value) {
    auto n = number(option, value, 1, kMaxSide);
    if (!n) return n.failure();
    side = *n;
    return Done{};
}

const std::array<OptionSpec, 11> kOptions = {{
    {"-ft", true, set_file_type},
    {"-f", true, set_format},
    {"-if", true, set_filter},
    {"-m", true,
     [](Options& o, std::string_view option, std::string_view value) -> Status {
         auto n = number(option, value, 0, 32);
         if (!n) return n.failure();
         o.mip_levels = *n;
         return Done{};
     }},
    {"-w", true,
     [](Options& o, auto option, auto value) { return set_side(o.size.width, option, value); }},
    {"-h", true,
     [](Options& o, auto option, auto value) { return set_side(o.size.height, option, value); }},
    {"-pow2", false,
     [](Options& o, auto, auto) -> Status {
         o.size.power_of_two = true;
         return Done{};
     }},
    {"-y", false,
     [](Options& o, auto, auto) -> Status {
         o.overwrite = true;
         return Done{};
     }},
    {"-o", true,
     [](Options& o, std::string_view option, std::string_view value) -> Status {
         if (value.empty()) return bad_value(option, value, "a folder");
         o.output_dir = path_from_argument(value);
         return Done{};
     }},
    {"-nologo", false,
     [](Options& o, auto, auto) -> Status {
         o.show_logo = false;
         return Done{};
     }},
    {"--", false, nullptr},
}};

const OptionSpec* find_option(std::string_view argument) {
    const std::string name = lower(argument);
    for (const auto& spec : kOptions) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

}  // namespace

Result<Invocation> parse_command_line(const std::vector<std::string>& arguments) {
    Invocation invocation;
    Options& options = invocation.options;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
            options.files.push_back(path_from_argument(argument));
            continue;
        }
        const std::string name = lower(argument);
        if (name == "--help") return Invocation{Action::kHelp, {}};
        if (name == "--version") return Invocation{Action::kVersion, {}};
        if (name == "--") {
            options_ended = true;
            continue;
        }
        const OptionSpec* spec = find_option(argument);
        if (!spec) return make_error("unknown option \"" + argument + "\" (see texconv --help)");
        std::string_view value;
        if (spec->takes_value) {
            if (i + 1 >= arguments.size())
                return make_error("option " + argument + " needs a value");
            value = arguments[++i];
        }
        if (auto applied = spec->apply(options, argument, value); !applied)
            return applied.failure();
    }
    if (options.files.empty()) return make_error("no input files (see texconv --help)");
    return invocation;
}

std::string usage_text() {
    return "Usage: texconv [options] <file>...\n"
           "\n"
           "  -ft <dds|png>     output file type (default dds)\n"
           "  -f <format>       DDS pixel format: BC1_UNORM, BC3_UNORM, R8G8B8A8_UNORM,\n"
           "                    B8G8R8A8_UNORM (default R8G8B8A8_UNORM)\n"
           "  -if <filter>      resize and mipmap filter: POINT, LINEAR, CUBIC, FANT, BOX,\n"
           "                    TRIANGLE (default FANT)\n"
           "  -m <n>            number of mipmap levels, 0 for the full chain (default 0)\n"
           "  -w <n>, -h <n>    width, height of the output (default the source's)\n"
           "  -pow2             fit the output to power-of-two sides\n"
           "  -y                overwrite existing output files\n"
           "  -o <folder>       output folder (default each source's folder)\n"
           "  -nologo           do not print the banner\n"
           "  --help, --version this text, the version\n"
           "  --                end of options: every later argument is a file\n"
           "\n"
           "Inputs: PNG, JPEG, TGA, BMP and DDS. Outputs are named after each source's stem:\n"
           "<stem>.dds or <stem>.png. The exit code is 0 only when every file was written.\n";
}

}  // namespace texmint::engine
