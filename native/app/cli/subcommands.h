// The command line's subcommands: one function per subcommand, listed in one table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace texmint::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the command ran and failed
inline constexpr int kExitUsage = 2;   // the command line itself was wrong

using Arguments = std::vector<std::string>;  // the words after the subcommand's name

struct Subcommand {
    std::string_view name;
    std::string_view usage;    // the words after "texmint <name>"
    std::string_view summary;  // one line for --help
    int (*run)(const Arguments& arguments);
};

std::span<const Subcommand> subcommands();

// Writes "texmint: <message>" and a pointer to --help on standard error; gives kExitUsage.
int usage_error(std::string_view message);

int run_invoke(const Arguments& arguments);   // invoke_command.cpp
int run_scan(const Arguments& arguments);     // scan_command.cpp
int run_convert(const Arguments& arguments);  // convert_command.cpp
int run_preview(const Arguments& arguments);  // preview_command.cpp
int run_budget(const Arguments& arguments);   // budget_command.cpp

}  // namespace texmint::cli
