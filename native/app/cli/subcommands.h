// The command line's subcommands: one function per subcommand, listed in one table, with the
// options each takes (the help is printed from these tables).
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace texmint::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      // the command ran and failed
inline constexpr int kExitUsage = 2;       // the command line itself was wrong
inline constexpr int kExitOverBudget = 3;  // budget --check: a folder is over 16 MiB

using Arguments = std::vector<std::string>;  // the words after the subcommand's name

// One option as --help shows it.
struct OptionHelp {
    std::string name;         // "--output"
    std::string value;        // "dds-folder|same|custom", "DIR"; empty for a flag
    std::string description;  // one line
};

struct Subcommand {
    std::string_view name;
    std::string_view usage;    // the words after "texmint <name>"
    std::string_view summary;  // one line for --help
    int (*run)(const Arguments& arguments);
    std::vector<OptionHelp> (*options)();  // null: no options
};

std::span<const Subcommand> subcommands();

// Writes the options' lines, their texts aligned and wrapped to `width` columns.
void print_options(std::ostream& out, const std::vector<OptionHelp>& options, std::size_t width);

// Writes `text` wrapped to `width` columns, each line indented by `indent` spaces.
void print_paragraph(std::ostream& out, std::string_view text, std::size_t indent,
                     std::size_t width);

// Writes "texmint: <message>" and a pointer to --help on standard error; gives kExitUsage.
int usage_error(std::string_view message);

// Writes "texmint: <path>: <reason>" on standard error for each thing a scan met and could not
// take.
void report_problems(const std::vector<ScanProblem>& problems);

int run_invoke(const Arguments& arguments);   // invoke_command.cpp
int run_scan(const Arguments& arguments);     // scan_command.cpp
int run_convert(const Arguments& arguments);  // convert_command.cpp
int run_preview(const Arguments& arguments);  // preview_command.cpp
int run_budget(const Arguments& arguments);   // budget_command.cpp
int run_ytd(const Arguments& arguments);      // ytd_command.cpp
int run_compare(const Arguments& arguments);  // compare_command.cpp

std::vector<OptionHelp> scan_options();     // scan_command.cpp
std::vector<OptionHelp> convert_options();  // convert_command.cpp
std::vector<OptionHelp> budget_options();   // budget_command.cpp
std::vector<OptionHelp> ytd_options();      // ytd_command.cpp: the actions
std::vector<OptionHelp> compare_options();  // compare_command.cpp

}  // namespace texmint::cli
