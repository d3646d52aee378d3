/*
 * Decides whether a command called from the window may use the paths in its JSON arguments. A
 * table ties each command to the places where its paths lie and to the use made of them.
 * find_admission picks the entry, named_paths gathers the texts at those places, and admit_call
 * puts each to the AssetScope, turning the first refusal into an error. The table is the only
 * state here and is constant.
 */
#include "app/window/admission.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace texmint::app {
namespace {

using nlohmann::json;

// The count must follow the entries: too many do not compile, while too few would leave entries
// with an empty command name. An empty path list means that admit_call has nothing to check and
// passes.
const std::array<CommandAdmission, 12> kAdmissions{{
    {"scan_paths", {{"paths/*", PathUse::kSource}}},
    {"generate_preview", {{"path", PathUse::kRender}}},
    {"generate_thumbnail", {{"path", PathUse::kRender}}},
    {"inspect_textures", {{"paths/*", PathUse::kInspect}}},
    {"convert_textures",
     {{"files/*/path", PathUse::kSource}, {"options/customOutputDir", PathUse::kOutputFolder}}},
    // Writes nothing, but tells what lies at each result's place: the same paths as a conversion.
    {"plan_outputs",
     {{"files/*/path", PathUse::kSource}, {"options/customOutputDir", PathUse::kOutputFolder}}},
    {"cancel_conversion", {}},
    {"compare_textures", {{"source", PathUse::kRender}, {"result", PathUse::kRender}}},
    {"cancel_scan", {}},
    {"read_dictionaries", {{"paths/*", PathUse::kInspect}}},
    // Reads a dictionary the user gave (or one this run wrote) and writes beside it, over it,
    // or into a chosen folder.
    {"fit_dictionary", {{"path", PathUse::kRender}, {"customOutputDir", PathUse::kOutputFolder}}},
    {"cancel_fit", {}},
}};

// Collects the strings at `parts` below `value`.
void collect(const json& value, std::span<const std::string_view> parts, PathUse use,
             std::vector<NamedPath>& found) {
    // The place has been followed to its end; what lies there counts only if it is a string.
    if (parts.empty()) {
        if (value.is_string()) found.push_back({value.get<std::string>(), use});
        return;
    }
    const std::string_view part = parts.front();
    if (part == "*") {
        if (!value.is_array()) return;
        for (const json& element : value) collect(element, parts.subspan(1), use, found);
        return;
    }
    if (!value.is_object()) return;
    const auto member = value.find(std::string(part));
    if (member != value.end()) collect(*member, parts.subspan(1), use, found);
}

std::vector<std::string_view> split(std::string_view where) {
    std::vector<std::string_view> parts;
    while (!where.empty()) {
        const std::size_t slash = where.find('/');
        parts.push_back(where.substr(0, slash));
        if (slash == std::string_view::npos) break;
        where.remove_prefix(slash + 1);
    }
    return parts;
}

bool admitted(const AssetScope& scope, const NamedPath& path) {
    const std::filesystem::path native = platform::path_from_text(path.text);
    switch (path.use) {
        case PathUse::kRender:
            return scope.may_read(native);
        case PathUse::kInspect:
            // Passed without asking the scope; narrowing these paths is the caller's part.
            return true;
        case PathUse::kSource:
            return scope.may_use_as_source(native);
        case PathUse::kOutputFolder:
            return scope.may_write_into(native);
    }
    // Reached only by a value outside the enumeration, which is refused.
    return false;
}

Error refusal(std::string_view command, const NamedPath& path) {
    // The path comes from the call, so it is made valid UTF-8 before it goes into a message.
    const std::string shown = platform::utf8_lossy(path.text);
    switch (path.use) {
        case PathUse::kRender:
        case PathUse::kInspect:
            // Repeats neither the path nor the command, unlike the messages below.
            return Error{"Texture file was not found."};
        case PathUse::kSource:
            return Error{"Only the files and folders added to the window can be read: " + shown +
                         " was not dropped or chosen, so " + std::string(command) +
                         " did not run."};
        case PathUse::kOutputFolder:
            return Error{"Results are written only into a folder chosen in the window: " + shown +
                         " was not chosen, so " + std::string(command) +
                         " did not run and nothing was written."};
    }
    return Error{"The program refused a path it was given."};
}

}  // namespace

std::span<const CommandAdmission> command_admissions() {
    return kAdmissions;
}

// Compares whole names; the pointer leads into the constant table, so callers need not copy or
// free it.
const CommandAdmission* find_admission(std::string_view command) {
    const auto found =
        std::find_if(kAdmissions.begin(), kAdmissions.end(),
                     [&](const CommandAdmission& a) { return a.command == command; });
    return found == kAdmissions.end() ? nullptr : &*found;
}

std::vector<NamedPath> named_paths(const CommandAdmission& admission, const json& args) {
    std::vector<NamedPath> found;
    for (const PathArgument& argument : admission.paths) {
        collect(args, split(argument.where), argument.use, found);
    }
    return found;
}

Status admit_call(const AssetScope& scope, const CommandAdmission& admission, const json& args) {
    // Goes in the order of the table's arguments, so for convert_textures a refused file is
    // reported before a refused output folder.
    for (const NamedPath& path : named_paths(admission, args)) {
        if (!admitted(scope, path)) return refusal(admission.command, path);
    }
    return Done{};
}

}  // namespace texmint::app
