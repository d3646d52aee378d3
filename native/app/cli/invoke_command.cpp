// texmint invoke <command> <json-arguments | ->: one command through the dispatcher, the
// JSON result on standard output or the error string on standard error.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "subcommands.h"
#include "terminal_text.h"

namespace texmint::cli {

namespace {

std::string read_all(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int run_invoke(const Arguments& words) {
    // "--" may come first, as with every subcommand; the two words after it are taken as they are.
    const Arguments arguments(words.begin() + (!words.empty() && words.front() == "--" ? 1 : 0),
                              words.end());
    if (arguments.size() != 2) {
        return usage_error("invoke takes a command name and its JSON arguments (or - for stdin)");
    }
    const std::string& name = arguments[0];
    const std::string text = arguments[1] == "-" ? read_all(std::cin) : arguments[1];
    const nlohmann::json args = nlohmann::json::parse(text, nullptr, false);
    if (args.is_discarded()) return usage_error("the arguments of invoke are not valid JSON");

    if (commands::command_kind(name) == commands::CommandKind::kUnknown) {
        std::cerr << terminal_safe(commands::unknown_command_error(name)) << '\n';
        return kExitFailed;
    }
    // The records go out as they are made (a scan of many thousand files is never held whole
    // as a JSON tree); an error comes before anything is written.
    const Status done = commands::run_command_to(std::cout, name, args);
    if (!done) {
        std::cerr << terminal_safe(done.error()) << '\n';
        return kExitFailed;
    }
    std::cout << '\n';
    return kExitOk;
}

}  // namespace texmint::cli
