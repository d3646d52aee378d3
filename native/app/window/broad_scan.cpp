#include "app/window/broad_scan.h"

#include <string>
#include <system_error>

#include "platform/text.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;

std::string what_it_is(platform::BroadFolder kind) {
    switch (kind) {
        case platform::BroadFolder::kDiskRoot:
            return "is the top of a disk";
        case platform::BroadFolder::kHome:
            return "is your home folder";
        case platform::BroadFolder::kHomes:
            return "holds the home folders of everyone on this computer";
        case platform::BroadFolder::kSystem:
            return "is a system folder";
        case platform::BroadFolder::kNone:
            break;
    }
    return "";
}

}  // namespace

std::optional<ConfirmRequest> question_before_scan(const nlohmann::json& args,
                                                   const platform::SystemFolders& known) {
    const auto paths = args.find("paths");
    if (paths == args.end() || !paths->is_array()) return std::nullopt;
    for (const nlohmann::json& path : *paths) {
        if (!path.is_string()) return std::nullopt;  // the scan refuses the call itself
        const std::string text = path.get<std::string>();
        std::error_code error;
        const fs::path real = fs::canonical(platform::path_from_text(text), error);
        if (error || !fs::is_directory(real, error)) continue;
        const platform::BroadFolder kind = platform::classify_folder(real, known);
        if (kind == platform::BroadFolder::kNone) continue;
        return ConfirmRequest{
            "Add everything in this folder?",
            "\u201c" + platform::utf8_lossy(text) + "\u201d " + what_it_is(kind) +
                ". Adding it looks through every folder below it, which can take minutes, and "
                "lists every texture found there. Add it anyway?",
            "Add Folder"};
    }
    return std::nullopt;
}

}  // namespace texmint::app
