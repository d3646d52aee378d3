#include "runner/engine.h"

#include <system_error>

#include "platform/process.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::runner {

namespace fs = std::filesystem;

namespace {

// The last line the engine wrote that starts with its error prefix, without the prefix;
// else the last line it wrote to standard error at all.
std::string engine_problem(const platform::ProcessOutcome& outcome) {
    constexpr std::string_view kPrefix = "texconv: error: ";
    std::string_view last;
    std::string_view last_error;
    std::string_view text = outcome.err;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) last = line;
        if (line.starts_with(kPrefix)) last_error = line.substr(kPrefix.size());
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    if (!last_error.empty()) return std::string(last_error);
    if (!last.empty()) return std::string(last);
    return "it ended with exit code " + std::to_string(outcome.exit_code);
}

}  // namespace

Result<fs::path> locate_engine() {
    return locate_engine_beside(platform::executable_path());
}

Result<fs::path> locate_engine_beside(const Result<fs::path>& executable,
                                      const EngineNames& names) {
    if (!executable) return make_error("Could not locate Texmint: " + executable.error());
    fs::path folder = executable->parent_path();
    if (folder.empty()) return make_error("Could not locate the Texmint folder");
    fs::path engine = folder / fs::path(std::string(names.file_name));
    std::error_code ec;
    fs::file_status status = fs::status(engine, ec);
    if (ec || !fs::exists(status)) return make_error(std::string(names.missing_message));
    return engine;
}

bool version_names_mip_options(std::string_view version) {
    constexpr std::string_view kPrefix = "Quillmoor Texmint engine options:";
    constexpr std::string_view kOptions[] = {"-srgb", "-nmap-mips", "-keepcoverage"};
    while (!version.empty()) {
        const std::size_t end = version.find('\n');
        std::string_view line = version.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with(kPrefix)) {
            std::string_view rest = line.substr(kPrefix.size());
            std::size_t found = 0;
            while (!rest.empty()) {
                const std::size_t space = rest.find(' ');
                const std::string_view word = rest.substr(0, space);
                for (std::string_view option : kOptions) found += word == option;
                if (space == std::string_view::npos) break;
                rest.remove_prefix(space + 1);
            }
            return found == std::size(kOptions);
        }
        if (end == std::string_view::npos) break;
        version.remove_prefix(end + 1);
    }
    return false;
}

bool engine_has_mip_options(const fs::path& engine) {
    const platform::ProcessOutcome outcome = platform::run_process(engine, {"--version"}, {});
    return outcome.started && !outcome.cancelled && outcome.exit_code == 0 &&
           version_names_mip_options(outcome.out);
}

std::string engine_source_argument(std::string_view source) {
    const fs::path path = platform::path_from_text(source);
    if (path.is_absolute()) return std::string(source);
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return platform::path_argument(ec ? fs::path(".") / path : absolute);
}

EngineRun run_engine(const fs::path& engine, const std::vector<std::string>& arguments,
                     const EngineRunSettings& settings) {
    platform::RunOptions options;
    options.cancel = settings.cancel;
    if (settings.threads > 0) {
        options.environment.emplace_back(std::string(kEngineThreadsVariable),
                                         std::to_string(settings.threads));
    }
    const platform::ProcessOutcome outcome = platform::run_process(engine, arguments, options);
    EngineRun run;
    run.started = outcome.started;
    run.cancelled = outcome.cancelled;
    run.ok = outcome.started && !outcome.cancelled && outcome.exit_code == 0;
    if (run.ok || run.cancelled) return run;
    run.problem = outcome.started ? engine_problem(outcome) : "the engine could not be started";
    return run;
}

}  // namespace texmint::runner
