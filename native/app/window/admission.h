// Which paths a call from the page may name. The page is the program's own, but whatever
// it runs must reach only what the user gave the window: the files and folders dropped on
// it or picked in its choosers (and what lies below them), the results this run wrote, and,
// for writing, the folders the user chose in a folder chooser. Every program command the
// window serves is listed here with the arguments that carry paths and what the command
// does with each; a command that is not listed is not served from the window at all, so a
// new command cannot slip past the check.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/asset_scope.h"
#include "platform/result.h"

namespace texmint::app {

// What a command does with a path it is given.
enum class PathUse {
    kRender,        // reads the file to show it: a path the user gave, or a result of this run
    kInspect,       // the same, but a path outside is left out of the call rather than refused
    kSource,        // reads or walks it as a texture source: a path the user gave
    kOutputFolder,  // writes into it: a folder the user chose as one, or a folder below it
};

// One argument that carries a path: where it lies in the arguments, as names separated by
// "/", "*" standing for every element of an array ("files/*/path").
struct PathArgument {
    std::string_view where;
    PathUse use;
};

struct CommandAdmission {
    std::string_view command;
    std::vector<PathArgument> paths;  // none for a command that takes no path
};

// The program's commands that the window serves, with their path arguments.
std::span<const CommandAdmission> command_admissions();

// The entry of `command`, or nullptr when the window does not serve it.
const CommandAdmission* find_admission(std::string_view command);

// One path argument's text, found in a call's arguments.
struct NamedPath {
    std::string text;
    PathUse use;
};

// Every path text the arguments carry at the places `admission` lists. Values of another
// type are passed over: the command itself then says what is wrong with them.
std::vector<NamedPath> named_paths(const CommandAdmission& admission, const nlohmann::json& args);

// Checks every path of a call against the scope. Passes when each may be used as its
// argument says (kInspect paths always pass: the caller narrows them); otherwise the error
// names the first path refused and what the command would have done with it. Nothing has
// been touched when it fails.
Status admit_call(const AssetScope& scope, const CommandAdmission& admission,
                  const nlohmann::json& args);

}  // namespace texmint::app
