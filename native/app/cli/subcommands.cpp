#include "subcommands.h"

#include <array>
#include <iostream>

namespace texmint::cli {

namespace {

constexpr std::array kSubcommands{
    Subcommand{"invoke", "<command> <json-arguments | ->",
               "run scan_paths, generate_preview or convert_textures with JSON arguments "
               "(- reads them from standard input) and print the JSON result",
               run_invoke},
    Subcommand{"scan", "[--json] PATH...",
               "list the textures in files and folders with their header facts", run_scan},
};

}  // namespace

std::span<const Subcommand> subcommands() {
    return kSubcommands;
}

int usage_error(std::string_view message) {
    std::cerr << "texmint: " << message << "\nTry 'texmint --help' for more information.\n";
    return kExitUsage;
}

}  // namespace texmint::cli
