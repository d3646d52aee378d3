#include "subcommands.h"

#include <array>
#include <iostream>

namespace texmint::cli {

namespace {

constexpr std::array kSubcommands{
    Subcommand{"invoke", "<command> <json-arguments | ->",
               "run scan_paths, generate_preview, inspect_textures or convert_textures with JSON "
               "arguments "
               "(- reads them from standard input) and print the JSON result",
               run_invoke},
    Subcommand{"scan", "[--json] PATH...",
               "list the textures in files and folders with their header facts", run_scan},
    Subcommand{"convert", "[options] PATH...",
               "convert the textures in files and folders to DDS and print the report; options:\n"
               "      --output dds-folder|same|custom  --output-dir DIR  "
               "--existing rename|replace|skip\n"
               "      --resolution original|512|1024|2048|4096|pow2|WIDTHxHEIGHT\n"
               "      --compression auto|bc1|bc3  --alpha auto|yes|no  --json",
               run_convert},
    Subcommand{"preview", "FILE", "render a TGA or DDS file to a cached PNG and print its path",
               run_preview},
    Subcommand{"budget", "[--json] [convert options] PATH...",
               "per folder (one texture dictionary), the textures, the bytes `convert` with the\n"
               "      same options would write, the graphics memory FiveM counts, and whether it\n"
               "      is over 16 MiB",
               run_budget},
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
