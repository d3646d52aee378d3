// texmint: the program's commands without a window, for scripts and tests.
#include <iostream>

#include "subcommands.h"
#include "table.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h first
#include <shellapi.h>

#include "platform/utf16_win.h"
#endif

namespace {

using texmint::cli::Subcommand;

constexpr std::string_view kExitStatus =
    "Exit status: 0 on success, 1 when the command failed (or a path given does not exist, or "
    "budget met a file it cannot read), 2 for a wrong command line, 3 when budget --check found "
    "a folder over 16 MiB, 130 when Ctrl-C cancelled it (143 for SIGTERM).";

void print_subcommand(std::ostream& out, const Subcommand& subcommand, std::size_t width) {
    texmint::cli::print_paragraph(out, subcommand.summary, 6, width);
    if (subcommand.options) texmint::cli::print_options(out, subcommand.options(), width);
}

void print_help(std::ostream& out) {
    const std::size_t width = texmint::cli::output_width();
    out << "Usage: texmint <subcommand> [arguments]\n"
           "       texmint --help | --version\n\n"
           "Subcommands:\n";
    for (const Subcommand& subcommand : texmint::cli::subcommands()) {
        texmint::cli::print_paragraph(
            out, std::string(subcommand.name) + ' ' + std::string(subcommand.usage), 2, width);
        print_subcommand(out, subcommand, width);
    }
    out << '\n';
    texmint::cli::print_paragraph(out, kExitStatus, 0, width);
}

const Subcommand* find_subcommand(std::string_view name) {
    for (const Subcommand& subcommand : texmint::cli::subcommands()) {
        if (subcommand.name == name) return &subcommand;
    }
    return nullptr;
}

int run(const texmint::cli::Arguments& words) {
    if (words.empty()) return texmint::cli::usage_error("no subcommand given");
    const std::string& first = words.front();
    if (first == "--help" || first == "-h") {
        print_help(std::cout);
        return texmint::cli::kExitOk;
    }
    if (first == "--version") {
        std::cout << TEXMINT_VERSION << '\n';
        return texmint::cli::kExitOk;
    }
    const Subcommand* subcommand = find_subcommand(first);
    if (subcommand == nullptr)
        return texmint::cli::usage_error("unknown subcommand '" + first + "'");
    const texmint::cli::Arguments rest(words.begin() + 1, words.end());
    if (rest.size() == 1 && (rest.front() == "--help" || rest.front() == "-h")) {
        std::cout << "Usage: texmint " << subcommand->name << ' ' << subcommand->usage << '\n';
        print_subcommand(std::cout, *subcommand, texmint::cli::output_width());
        return texmint::cli::kExitOk;
    }
    return subcommand->run(rest);
}

// The arguments after the program name as UTF-8. On Windows argv holds them in the ANSI
// code page, so they are read from the wide command line instead; and the output keeps
// its "\n" line ends, as on every other system.
texmint::cli::Arguments program_arguments(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    texmint::cli::Arguments words;
    for (int i = 1; wide && i < count; ++i) {
        words.push_back(texmint::platform::utf16_to_utf8_lossy(wide[i]));
    }
    LocalFree(wide);
    return words;
#else
    return texmint::cli::Arguments(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const texmint::cli::Arguments words = program_arguments(argc, argv);
    const int status = run(words);
    std::cout.flush();
    return std::cout.good() ? status : texmint::cli::kExitFailed;
}
