// quillmoor-texmint: the desktop program. Builds the application context on the start-up
// thread, then runs the window until it is closed. Start-up failures are written to
// standard error and end the process with exit code 101.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "app/window/gtk/shell.h"
#include "app/window/startup_thread.h"

namespace {

constexpr int kStartupFailed = 101;

// The program takes no options; "--automation" is passed only by WebKit's WebDriver.
texmint::app::LaunchOptions read_launch_options(int argc, char** argv) {
    texmint::app::LaunchOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") options.automation = true;
    }
    return options;
}

[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Background commands may still be running; they end with the process.
    _exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    const texmint::app::LaunchOptions options = read_launch_options(argc, argv);
    auto context = texmint::app::build_context_on_startup_thread();
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        end_process(kStartupFailed);
    }
    const auto run = texmint::app::run_gtk_shell(*context, options);
    if (!run) {
        std::fprintf(stderr, "error while running Quillmoor Texmint: %s\n", run.error().c_str());
        end_process(kStartupFailed);
    }
    end_process(0);
}
