// texmint: the program's commands without a window, for scripts and tests.
#include <iostream>

#include "subcommands.h"

namespace {

using texmint::cli::Subcommand;

void print_help(std::ostream& out) {
    out << "Usage: texmint <subcommand> [arguments]\n"
           "       texmint --help | --version\n\n"
           "Subcommands:\n";
    for (const Subcommand& subcommand : texmint::cli::subcommands()) {
        out << "  " << subcommand.name << ' ' << subcommand.usage << "\n      "
            << subcommand.summary << '\n';
    }
    out << "\nExit status: 0 on success, 1 when the command failed, 2 for a wrong command line.\n";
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
        std::cout << "Usage: texmint " << subcommand->name << ' ' << subcommand->usage << "\n  "
                  << subcommand->summary << '\n';
        return texmint::cli::kExitOk;
    }
    return subcommand->run(rest);
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const texmint::cli::Arguments words(argv + 1, argv + argc);
    const int status = run(words);
    std::cout.flush();
    return std::cout.good() ? status : texmint::cli::kExitFailed;
}
