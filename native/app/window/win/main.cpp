// "Quillmoor Texmint.exe": the desktop program on Windows. Builds the application context
// on the start-up thread, then runs the window until it is closed. A start-up failure is
// written to standard error and, since the console of a program started from Explorer
// closes with it, also shown in a message box; the process then ends with exit code 101.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/window/startup_thread.h"
#include "app/window/win/shell.h"
#include "platform/utf16_win.h"

namespace {

constexpr int kStartupFailed = 101;

[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Background commands may still be running; they end with the process.
    _exit(code);
}

[[noreturn]] void fail_startup(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    MessageBoxW(nullptr, texmint::platform::utf8_to_utf16(line).c_str(), L"Quillmoor Texmint",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    end_process(kStartupFailed);
}

}  // namespace

// The program takes no arguments.
int main() {
    auto context = texmint::app::build_context_on_startup_thread();
    if (!context) fail_startup(context.error());
    const auto run = texmint::app::run_webview2_shell(*context);
    if (!run) fail_startup("error while running Quillmoor Texmint: " + run.error());
    end_process(0);
}
