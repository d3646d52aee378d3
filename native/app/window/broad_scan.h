// Adding the top of a disk, the home folder or a system folder walks far more than a
// modification: the window asks before it walks one.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "app/window/shell.h"
#include "platform/broad_folders.h"

namespace texmint::app {

// The question to ask before scan_paths walks `args`' paths, or nothing when none of them
// is such a folder. Paths that are not existing folders are no reason to ask.
std::optional<ConfirmRequest> question_before_scan(const nlohmann::json& args,
                                                   const platform::SystemFolders& known);

}  // namespace texmint::app
