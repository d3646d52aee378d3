// texmint convert [options] PATH...: scans the paths, converts every texture found with
// the chosen settings, and prints the report (or its JSON). A progress bar goes to
// standard error while it runs, when that is a terminal.
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "commands/write_records.h"
#include "convert/driver.h"
#include "convert_options.h"
#include "intake/scan.h"
#include "subcommands.h"

namespace texmint::cli {

namespace {

bool stderr_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

// "[#########           ] 9/20", redrawn in place.
void draw_progress(std::size_t done, std::size_t total) {
    constexpr std::size_t kWidth = 30;
    std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
              << done << '/' << total << (done == total ? "\n" : "") << std::flush;
}

void print_report(const ConvertReport& report, std::ostream& out) {
    for (const ConvertOutput& output : report.outputs) {
        out << "converted  " << output.source << " -> " << output.output << "  ("
            << output.compression << ")\n";
    }
    for (const std::string& path : report.skipped) out << "skipped    " << path << '\n';
    for (const std::string& path : report.failed) out << "failed     " << path << '\n';
    out << report.message << '\n';
}

}  // namespace

int run_convert(const Arguments& arguments) {
    std::string problem;
    const std::optional<ConvertCommand> command =
        parse_convert_command("convert", arguments, problem);
    if (!command) return usage_error(problem);
    const std::vector<ScannedTexture> found = intake::scan_paths(command->paths);
    if (found.empty()) std::cerr << "texmint: no textures found in the given paths\n";
    convert::ProgressFn progress;
    if (stderr_is_terminal() && !found.empty()) progress = draw_progress;
    const auto report =
        convert::convert_textures(textures_for(*command, found), command->options, progress);
    if (!report) {
        std::cerr << report.error() << '\n';
        return kExitFailed;
    }
    if (command->json) {
        std::cout << commands::to_json(*report).dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace)
                  << '\n';
    } else {
        print_report(*report, std::cout);
    }
    return report->failed.empty() ? kExitOk : kExitFailed;
}

}  // namespace texmint::cli
