#include "options.h"

#include <array>
#include <charconv>
#include <functional>
#include <string_view>

#include "ascii.h"
#include "paths.h"
#include "thread_pool.h"

namespace texmint::engine {
namespace {

Error bad_value(std::string_view option, std::string_view value, std::string_view expected) {
    return make_error("invalid value \"" + std::string(value) + "\" for " + std::string(option) +
                      ": expected " + std::string(expected));
}

std::optional<std::uint32_t> whole_number(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Result<std::uint32_t> number(std::string_view option, std::string_view text, std::uint32_t min,
                             std::uint32_t max) {
    const auto value = whole_number(text);
    if (!value || *value < min || *value > max) {
        return bad_value(
            option, text,
            "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return *value;
}

std::string joined(const std::vector<std::string_view>& names, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += separator;
        text += names[i];
    }
    return text;
}

// "a, b or c"
std::string alternatives(const std::vector<std::string_view>& names) {
    if (names.size() < 2) return joined(names, "");
    const std::vector<std::string_view> head(names.begin(), names.end() - 1);
    return joined(head, ", ") + " or " + std::string(names.back());
}

struct FileTypeName {
    std::string_view name;
    FileType type;
};
constexpr std::array<FileTypeName, 2> kFileTypes = {
    {{"dds", FileType::kDds}, {"png", FileType::kPng}}};

std::vector<std::string_view> file_type_names() {
    std::vector<std::string_view> names;
    for (const auto& f : kFileTypes) names.push_back(f.name);
    return names;
}

std::string_view name_of(FileType type) {
    for (const auto& f : kFileTypes) {
        if (f.type == type) return f.name;
    }
    return "";
}

Status set_file_type(Options& o, std::string_view option, std::string_view value) {
    for (const auto& f : kFileTypes) {
        if (equal_ignoring_case(value, f.name)) {
            o.file_type = f.type;
            return Done{};
        }
    }
    return bad_value(option, value, alternatives(file_type_names()));
}

Status set_format(Options& o, std::string_view option, std::string_view value) {
    auto format = pixel_format_named(value);
    if (!format) return bad_value(option, value, alternatives(pixel_format_names()));
    o.format = *format;
    return Done{};
}

Status set_filter(Options& o, std::string_view option, std::string_view value) {
    auto filter = filter_named(value);
    if (!filter) return bad_value(option, value, alternatives(filter_names()));
    o.filter = *filter;
    return Done{};
}

Status set_mip_levels(Options& o, std::string_view option, std::string_view value) {
    auto n = number(option, value, 0, 32);
    if (!n) return n.failure();
    o.mip_levels = *n;
    return Done{};
}

Status set_side(std::optional<std::uint32_t>& side, std::string_view option,
                std::string_view value) {
    auto n = number(option, value, 1, kMaxSide);
    if (!n) return n.failure();
    side = *n;
    return Done{};
}

Status set_output_dir(Options& o, std::string_view option, std::string_view value) {
    if (value.empty()) return bad_value(option, value, "a folder");
    o.output_dir = path_from_argument(value);
    return Done{};
}

// A number from 0 to 1, as texconv reads -keepcoverage's reference.
Status set_coverage_reference(Options& o, std::string_view option, std::string_view value) {
    float reference = 0.0f;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), reference);
    if (ec != std::errc() || end != value.data() + value.size() || !(reference >= 0.0f) ||
        reference > 1.0f) {
        return bad_value(option, value, "a number from 0 to 1");
    }
    o.mips.coverage_reference = reference;
    return Done{};
}

// texconv's block compression flags; of them this engine knows x, its exhaustive search.
Status set_compression_flags(Options& o, std::string_view option, std::string_view value) {
    if (!equal_ignoring_case(value, "x")) return bad_value(option, value, "x");
    o.colour_search = bc::ColourSearch::kExhaustive;
    return Done{};
}

using Setter = std::function<Status(Options&, std::string_view option, std::string_view value)>;

struct OptionSpec {
    std::string_view name;
    std::string_view value;  // the value's placeholder in the help; empty: the option takes none
    std::string_view help;
    Setter apply;
    bool announced = false;  // named on the --version line: a caller checks for it there
};

Setter flag(void (*set)(Options&)) {
    return [set](Options& o, std::string_view, std::string_view) -> Status {
        set(o);
        return Done{};
    };
}

const std::array<OptionSpec, 15> kOptions = {{
    {"-ft", "<filetype>", "output file type", set_file_type},
    {"-f", "<format>", "DDS pixel format", set_format},
    {"-if", "<filter>", "resize and mipmap filter", set_filter},
    {"-m", "<n>", "number of mipmap levels, 0 for the full chain", set_mip_levels},
    {"-w", "<n>", "width of the output (default the source's)",
     [](Options& o, auto option, auto value) { return set_side(o.size.width, option, value); }},
    {"-h", "<n>", "height of the output (default the source's)",
     [](Options& o, auto option, auto value) { return set_side(o.size.height, option, value); }},
    {"-pow2", "", "fit the output to power-of-two sides",
     flag([](Options& o) { o.size.power_of_two = true; })},
    {"-bc", "x", "exhaustive BC1/BC3 colour search (about three times slower)",
     set_compression_flags},
    {"-srgb", "", "make mipmaps (and resize) in linear light",
     flag([](Options& o) { o.mips.linear_light = true; }), true},
    {"-nmap-mips", "", "normal map: renormalise the vectors of every mipmap level",
     flag([](Options& o) { o.mips.normal_map = true; }), true},
    {"-keepcoverage", "<ref>", "keep the share of texels with alpha >= ref (0 to 1) in every level",
     set_coverage_reference, true},
    {"-y", "", "overwrite existing output files", flag([](Options& o) { o.overwrite = true; })},
    {"-o", "<folder>", "output folder (default each source's folder)", set_output_dir},
    {"-singleproc", "", "use one thread", flag([](Options& o) { o.threads = 1; })},
    {"-nologo", "", "do not print the banner", flag([](Options& o) { o.show_logo = false; })},
}};

const OptionSpec* find_option(std::string_view argument) {
    for (const auto& spec : kOptions) {
        if (equal_ignoring_case(argument, spec.name)) return &spec;
    }
    return nullptr;
}

// The default of an option whose value has one, from a default-constructed Options.
std::string default_of(std::string_view name) {
    const Options defaults;
    if (name == "-ft") return std::string(name_of(defaults.file_type));
    if (name == "-f") return std::string(name_of(defaults.format));
    if (name == "-if") return std::string(name_of(defaults.filter));
    if (name == "-m") return std::to_string(defaults.mip_levels);
    return "";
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
        if (equal_ignoring_case(argument, "--help")) return Invocation{Action::kHelp, {}};
        if (equal_ignoring_case(argument, "--version")) return Invocation{Action::kVersion, {}};
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        const OptionSpec* spec = find_option(argument);
        if (!spec) return make_error("unknown option \"" + argument + "\" (see texconv --help)");
        std::string_view value;
        if (!spec->value.empty()) {
            if (i + 1 >= arguments.size())
                return make_error("option " + argument + " needs a value");
            value = arguments[++i];
        }
        if (auto applied = spec->apply(options, argument, value); !applied)
            return applied.failure();
    }
    if (options.mips.linear_light && options.mips.normal_map) {
        return make_error(
            "-srgb and -nmap-mips exclude each other: a normal map holds vectors, not colours");
    }
    if (options.files.empty()) return make_error("no input files (see texconv --help)");
    return invocation;
}

std::string usage_text() {
    constexpr std::size_t kColumn = 20;
    const auto line = [&](std::string left, std::string_view help) {
        left.resize(std::max(left.size() + 1, kColumn), ' ');
        std::string text(2, ' ');
        text.append(left).append(help).append("\n");
        return text;
    };
    std::string text = "Usage: texconv [options] <file>...\n\n";
    for (const auto& spec : kOptions) {
        std::string syntax(spec.name);
        if (!spec.value.empty()) syntax.append(" ").append(spec.value);
        std::string help(spec.help);
        if (const std::string d = default_of(spec.name); !d.empty()) {
            help.append(" (default ").append(d).append(")");
        }
        text += line(syntax, help);
    }
    text += line("--help, --version", "this text; the version and this engine's own options");
    text += line("--", "end of options: every later argument is a file");
    text += "\n";
    text += line("<filetype>:", joined(file_type_names(), " "));
    text += line("<format>:", joined(pixel_format_names(), " "));
    text += line("<filter>:", joined(filter_names(), " "));
    text += "\n";
    text += line(std::string(kThreadsVariable) + "=<n>",
                 "use at most n threads (default all cores; -singleproc: one)");
    text += "\n";
    text +=
        "Inputs: PNG, JPEG, TGA, BMP and DDS. Outputs are named after each source's stem:\n"
        "<stem>.dds or <stem>.png. The exit code is 0 only when every file was written.\n"
        "\n"
        "Without -srgb, -nmap-mips and -keepcoverage each mipmap level is the level above it\n"
        "filtered as stored; with any of them, from the level above it kept at 16 bits per\n"
        "channel, as the box average of it (-if then sizes a resized top level only).\n"
        "-srgb writes the same format (no _SRGB). -keepcoverage scales each level's\n"
        "alpha, and BC3 keeps every texel on its side of ref. -nmap-mips recomputes blue with\n"
        "the vectors when the source's blue is their third component, else averages it alone.\n"
        "Below the top level, BC1/BC3 blocks keep their mean linear light with -srgb, and\n"
        "the length of their vectors with -nmap-mips (blue the third component).\n"
        "--version's second line names the options other texconv builds lack:\n"
        "  " +
        engine_line() + "\n";
    return text;
}

std::string engine_line() {
    std::string text(kEngineLinePrefix);
    for (const auto& spec : kOptions) {
        if (spec.announced) text.append(" ").append(spec.name);
    }
    return text;
}

unsigned threads_for_run(const Options& options, const char* variable, std::ostream& warnings) {
    unsigned limit = options.threads;
    if (variable) {
        const auto n = whole_number(variable);
        if (n && *n >= 1) {
            limit = limit == 0 ? *n : std::min(limit, *n);
        } else {
            warnings << "texconv: warning: " << kThreadsVariable << "=\"" << variable
                     << "\" is not a whole number from 1; it is ignored\n";
        }
    }
    return usable_threads(limit);
}

}  // namespace texmint::engine
