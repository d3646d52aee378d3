// texmint convert [options] PATH...: scans the paths, converts every texture found with the
// chosen settings, textures side by side, and prints the report (or its JSON). What the scan
// could not take (a folder it could not read, a file that is not a regular one...) is said on
// standard error first, and fails the run. While it runs,
// a progress line on standard error (when that is a terminal) names the texture at work and
// the time left; Ctrl-C cancels: textures not yet done are left as they were.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "commands/write_records.h"
#include "convert/driver.h"
#include "convert/type_from_name.h"
#include "convert_options.h"
#include "intake/scan.h"
#include "platform/cancel.h"
#include "platform/interrupts.h"
#include "platform/text.h"
#include "records/choices.h"
#include "runner/engine.h"
#include "subcommands.h"
#include "terminal_text.h"

namespace texmint::cli {

namespace {

using Apply = std::optional<std::string> (*)(ConvertCommand& command, const std::string& value);

// One option that takes a value: its name, the value as --help shows it, what it does, and how
// the value is read (an error text when it is not accepted).
struct ValueOption {
    std::string name;
    std::string value;
    std::string description;
    Apply apply;
};

template <class Value, std::size_t N>
std::string choice_list(const Choice<Value> (&table)[N], std::string_view except = {}) {
    std::string text;
    for (const Choice<Value>& choice : table) {
        if (choice.text == except) continue;
        text += (text.empty() ? "" : "|") + std::string(choice.text);
    }
    return text;
}

std::string not_accepted(std::string_view name, std::string_view accepted,
                         const std::string& value) {
    return std::string(name) + " takes " + std::string(accepted) + ", not '" + value + "'";
}

// A choice option: the value must name one of the table's choices exactly.
template <class Value, std::size_t N>
std::optional<Value> read_strict(const Choice<Value> (&table)[N], const std::string& value) {
    return find_choice(table, value);
}

const std::string kResolutions = choice_list(texmint::kResolutions, "custom") + "|WIDTHxHEIGHT";

// WIDTHxHEIGHT, both whole numbers from 1 to 4294967295.
bool read_custom_size(const std::string& text, TextureInput& settings) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
    if (text.find_first_not_of("0123456789x") != std::string::npos) return false;
    if (text.find('x', x + 1) != std::string::npos) return false;
    const auto number = [](const std::string& digits) -> std::optional<std::uint32_t> {
        if (digits.size() > 10) return std::nullopt;
        const unsigned long long value = std::stoull(digits);
        if (value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    };
    const auto width = number(text.substr(0, x));
    const auto height = number(text.substr(x + 1));
    if (!width || !height) return false;
    settings.resolution = Resolution::kCustom;
    settings.custom_width = *width;
    settings.custom_height = *height;
    return true;
}

const std::vector<ValueOption>& value_options() {
    static const std::vector<ValueOption> options{
        {"--output", choice_list(kOutputModes),
         "where the DDS files go: \"DDS Output\" beside each source, its own folder, or "
         "--output-dir",
         [](ConvertCommand& c, const std::string& v) -> std::optional<std::string> {
             const auto mode = read_strict(kOutputModes, v);
             if (!mode) return not_accepted("--output", choice_list(kOutputModes), v);
             c.options.output_mode = *mode;
             return std::nullopt;
         }},
        {"--output-dir", "DIR", "write every DDS file into DIR (implies --output custom)",
         [](ConvertCommand& c, const std::string& v) -> std::optional<std::string> {
             if (v.empty()) return "--output-dir needs a folder";
             c.options.output_mode = OutputMode::kCustom;
             c.options.custom_output_dir = v;
             return std::nullopt;
         }},
        {"--existing", choice_list(kExistingModes),
         "when the DDS file exists: a numbered copy, replace it, or leave it",
         [](ConvertCommand& c, const std::string& v) -> std::optional<std::string> {
             const auto mode = read_strict(kExistingModes, v);
             if (!mode) return not_accepted("--existing", choice_list(kExistingModes), v);
             c.options.existing_mode = *mode;
             return std::nullopt;
         }},
        {"--resolution", kResolutions,
         "the size written: the source's; a square of that side (stretched or shrunk, whatever "
         "the shape); pow2: the longer side to the power of two at or below it, the shorter to "
         "the power of two that keeps the aspect ratio closest; maxN: both sides halved until "
         "the longer is at most N, never enlarged; or WIDTHxHEIGHT",
         [](ConvertCommand& c, const std::string& v) -> std::optional<std::string> {
             const auto preset = read_strict(texmint::kResolutions, v);
             if (preset && *preset != Resolution::kCustom) {
                 c.settings.resolution = *preset;
                 return std::nullopt;
             }
             if (read_custom_size(v, c.settings)) return std::nullopt;
             return not_accepted("--resolution", kResolutions, v);
         }},
        {"--compression", choice_list(kCompressions),
         "auto: DXT1 (BC1) when opaque, DXT5 (BC3) with transparency; or force one",
         [](ConvertCommand& c, const std::string& v) -> std::optional<std::string> {
             const auto compression = read_strict(kCompressions, v);
             if (!compression) return not_accepted("--compression", choice_list(kCompressions), v);
             c.settings.compression = *compression;
             return std::nullopt;
         }},
        {"--mips", choice_list(kMipModes),
         "mipmaps: auto picks per texture (normal maps by name and pixels, cutouts by alpha, "
         "colour in linear light), or make every texture's one way; plain: as stored",
         [](ConvertCommand& c, const std::string& v) -> std::optional<std::string> {
             const auto mode = read_strict(kMipModes, v);
             if (!mode) return not_accepted("--mips", choice_list(kMipModes), v);
             c.settings.mips = *mode;
             return std::nullopt;
         }},
        {"--alpha", "auto|yes|no",
         "transparency: as each texture has it, or take every texture as with or without",
         [](ConvertCommand& c, const std::string& v) -> std::optional<std::string> {
             if (v == "auto")
                 c.alpha.reset();
             else if (v == "yes" || v == "no")
                 c.alpha = v == "yes";
             else
                 return not_accepted("--alpha", "auto|yes|no", v);
             return std::nullopt;
         }},
        {"--jobs", "N", "convert N textures at once (default: one per core)",
         [](ConvertCommand& c, const std::string& v) -> std::optional<std::string> {
             const bool digits = !v.empty() && v.size() <= 4 &&
                                 v.find_first_not_of("0123456789") == std::string::npos;
             if (!digits || std::stoul(v) == 0) return not_accepted("--jobs", "a number from 1", v);
             c.jobs = static_cast<unsigned>(std::stoul(v));
             return std::nullopt;
         }},
    };
    return options;
}

const FlagOption* find_flag(const std::vector<FlagOption>& flags, const std::string& name) {
    for (const FlagOption& flag : flags) {
        if (flag.name == name) return &flag;
    }
    return nullptr;
}

std::optional<std::string> apply_option(ConvertCommand& command, const std::string& name,
                                        const std::string& value) {
    for (const ValueOption& option : value_options()) {
        if (option.name == name) return option.apply(command, value);
    }
    return "unknown option '" + name + "'";
}

}  // namespace

const std::vector<FlagOption>& convert_flags() {
    static const std::vector<FlagOption> flags{
        {"--keep-folders",
         "with --output-dir: each result in the folders its texture lies in below the folder "
         "given (textures/body.png goes to DIR/textures/body.dds), instead of all side by side",
         [](ConvertCommand& c) { c.options.keep_folders = true; }},
        {"--skip-up-to-date",
         "leave alone each texture whose DDS file is there already and was written after the "
         "texture last changed (listed as skipped, up to date)",
         [](ConvertCommand& c) { c.options.skip_up_to_date = true; }},
        {"--json", "print the report as the JSON record convert_textures answers",
         [](ConvertCommand& c) { c.json = true; }},
    };
    return flags;
}

std::vector<OptionHelp> option_help(const std::vector<FlagOption>& flags) {
    std::vector<OptionHelp> help;
    for (const ValueOption& option : value_options()) {
        help.push_back({option.name, option.value, option.description});
    }
    for (const FlagOption& flag : flags) help.push_back({flag.name, "", flag.description});
    return help;
}

Result<ConvertCommand> parse_convert_command(std::string_view subcommand,
                                             const Arguments& arguments,
                                             const std::vector<FlagOption>& flags) {
    const std::string prefix = std::string(subcommand) + ": ";
    ConvertCommand command;
    bool options_done = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (options_done || word.size() < 2 || word[0] != '-') {
            command.paths.push_back(word);
        } else if (word == "--") {
            options_done = true;
        } else if (const FlagOption* flag = find_flag(flags, word)) {
            flag->apply(command);
        } else {
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            std::optional<std::string> value;
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (!value) return make_error(prefix + name + " needs a value");
            if (auto error = apply_option(command, name, *value)) {
                return make_error(prefix + *error);
            }
        }
    }
    if (command.paths.empty()) {
        return make_error(std::string(subcommand) + " needs at least one file or folder");
    }
    if (command.options.output_mode == OutputMode::kCustom && !command.options.custom_output_dir) {
        return make_error(prefix + "--output custom needs --output-dir FOLDER");
    }
    if (command.options.keep_folders && command.options.output_mode != OutputMode::kCustom) {
        return make_error(prefix +
                          "--keep-folders needs --output-dir FOLDER (beside the sources the "
                          "folders are kept anyway)");
    }
    return command;
}

void warn_unapplied_mips(MipMode asked) {
    if (asked == MipMode::kAuto || asked == MipMode::kPlain) return;
    const auto engine = runner::locate_engine();
    if (engine && !runner::engine_has_mip_options(*engine)) {
        std::cerr << "texmint: the engine beside texmint makes plain mipmaps only: --mips "
                  << choice_text(kMipModes, asked) << " is not applied\n";
    }
}

std::vector<TextureInput> textures_for(const ConvertCommand& command,
                                       const std::vector<ScannedTexture>& found) {
    std::vector<TextureInput> textures;
    for (const ScannedTexture& scanned : found) {
        TextureInput texture = command.settings;
        texture.path = scanned.path;
        texture.relative_path = scanned.relative_path;
        // The type its name gives it, which "auto" mipmaps go by.
        texture.type = convert::unchosen_type_for_path(scanned.path);
        texture.has_alpha = command.alpha;  // auto: the conversion reads the file itself
        textures.push_back(std::move(texture));
    }
    return textures;
}

namespace {

bool stderr_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

// "[#########           ] 9/20  ~1:05 left  paint.png", redrawn in place; the time left is
// estimated from the pixels done so far.
class ProgressLine {
  public:
    explicit ProgressLine(const std::vector<ScannedTexture>& found)
        : found_(found), start_(std::chrono::steady_clock::now()) {
        std::uint64_t known = 0, count = 0;
        for (const ScannedTexture& texture : found) {
            if (pixels_of(texture)) known += pixels_of(texture), ++count;
        }
        typical_ = count > 0 ? known / count : 1;
        for (const ScannedTexture& texture : found) total_pixels_ += pixels(texture);
    }

    void started(std::size_t index) {
        std::lock_guard<std::mutex> guard(lock_);
        running_.push_back(index);
        draw();
    }

    void ended(const convert::TextureEnd& end) {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = end.done;
        done_pixels_ += pixels(found_[end.index]);
        running_.erase(std::remove(running_.begin(), running_.end(), end.index), running_.end());
        draw();
    }

    void finish() {
        std::lock_guard<std::mutex> guard(lock_);
        if (drawn_) std::cerr << "\r\x1b[K" << std::flush;
    }

  private:
    static std::uint64_t pixels_of(const ScannedTexture& texture) {
        if (!texture.width || !texture.height) return 0;
        return std::uint64_t{*texture.width} * *texture.height;
    }
    std::uint64_t pixels(const ScannedTexture& texture) const {
        const std::uint64_t known = pixels_of(texture);
        return known != 0 ? known : typical_;
    }

    std::string time_left() const {
        if (done_pixels_ == 0) return "";
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double left = elapsed *
                            double(total_pixels_ - std::min(done_pixels_, total_pixels_)) /
                            double(done_pixels_);
        const auto seconds = static_cast<long>(left + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, "  ~%ld:%02ld left", seconds / 60, seconds % 60);
        return text;
    }

    void draw() {
        constexpr std::size_t kWidth = 24;
        const std::size_t total = found_.size();
        const std::size_t filled = total == 0 ? kWidth : done_ * kWidth / total;
        // The texture at work longest (the one the batch waits for), and how many more run.
        std::string name;
        if (!running_.empty()) name = "  " + terminal_safe(found_[running_.front()].name);
        if (running_.size() > 1) name += " (+" + std::to_string(running_.size() - 1) + ")";
        std::cerr << "\r\x1b[K[" << std::string(filled, '#') << std::string(kWidth - filled, ' ')
                  << "] " << done_ << '/' << total << time_left() << name << std::flush;
        drawn_ = true;
    }

    const std::vector<ScannedTexture>& found_;
    const std::chrono::steady_clock::time_point start_;
    std::mutex lock_;
    std::uint64_t typical_ = 1;
    std::uint64_t total_pixels_ = 0;
    std::uint64_t done_pixels_ = 0;
    std::size_t done_ = 0;
    std::vector<std::size_t> running_;  // in the order they started
    bool drawn_ = false;
};

void print_report(const ConvertReport& report, std::ostream& out) {
    for (const ConvertOutput& output : report.outputs) {
        out << "converted  " << terminal_safe(output.source) << " -> "
            << terminal_safe(output.output) << "  (" << output.compression << ", "
            << choice_text(kMipModes, output.mips) << " mipmaps)\n";
    }
    const std::unordered_set<std::string> up_to_date(report.up_to_date.begin(),
                                                     report.up_to_date.end());
    for (const std::string& path : report.skipped) {
        out << "skipped    " << terminal_safe(path)
            << (up_to_date.contains(path) ? "  (up to date)" : "") << '\n';
    }
    for (const Failure& failure : report.failures) {
        out << "failed     " << terminal_safe(failure.path) << ": " << terminal_safe(failure.reason)
            << '\n';
    }
    for (const std::string& path : report.cancelled) {
        out << "cancelled  " << terminal_safe(path) << '\n';
    }
    out << report.message << '\n';
}

}  // namespace

std::vector<OptionHelp> convert_options() {
    return option_help(convert_flags());
}

int run_convert(const Arguments& arguments) {
    const Result<ConvertCommand> command =
        parse_convert_command("convert", arguments, convert_flags());
    if (!command) return usage_error(command.error());

    platform::CancelSource cancel;
    const platform::InterruptCatcher interrupts(cancel);
    std::optional<ScanResult> scanned = intake::scan_paths(command->paths, {&cancel, {}});
    if (!scanned) return interrupts.exit_status();
    // What the scan could not take fails the run, said before the conversion starts.
    report_problems(scanned->problems);
    const bool problems = !scanned->problems.empty();
    const std::vector<ScannedTexture> found = std::move(scanned->textures);
    if (found.empty() && !problems) std::cerr << "texmint: no textures found in the given paths\n";

    if (!found.empty()) warn_unapplied_mips(command->settings.mips);

    convert::BatchSettings settings;
    settings.jobs = command->jobs;
    settings.cancel = &cancel;
    std::optional<ProgressLine> line;
    if (stderr_is_terminal() && !found.empty()) {
        line.emplace(found);
        settings.progress = [&line](const convert::TextureEnd& end) { line->ended(end); };
        settings.started = [&line](std::size_t index) { line->started(index); };
    }
    const auto report =
        convert::convert_textures(textures_for(*command, found), command->options, settings);
    if (line) line->finish();
    if (!report) {
        std::cerr << terminal_safe(report.error()) << '\n';
        return kExitFailed;
    }
    if (command->json) {
        std::cout << commands::to_json(*report).dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace)
                  << '\n';
    } else {
        print_report(*report, std::cout);
    }
    // The summary counts the textures; what the walk could not take is counted here.
    if (const std::size_t count = scanned->problems.size(); count > 0) {
        std::cerr << "texmint: " << count << (count == 1 ? " item" : " items")
                  << " the walk met could not be taken (each named above with its reason)\n";
    }
    if (interrupts.exit_status() != 0) return interrupts.exit_status();
    return report->failed.empty() && !problems ? kExitOk : kExitFailed;
}

}  // namespace texmint::cli
