#include "app/window/permissions.h"

#include <algorithm>
#include <array>
#include <string>

namespace texmint::app {
namespace {

constexpr std::array<std::string_view, 27> kGranted{
    // The chooser facility: open (files or folders), save, message box.
    "dialog|open",
    "dialog|save",
    "dialog|message",
    // The window: read-only queries, and toggling maximize.
    "window|inner_size",
    "window|outer_size",
    "window|inner_position",
    "window|outer_position",
    "window|scale_factor",
    "window|title",
    "window|is_maximized",
    "window|is_minimized",
    "window|is_fullscreen",
    "window|is_focused",
    "window|is_visible",
    "window|is_decorated",
    "window|is_resizable",
    "window|is_maximizable",
    "window|is_minimizable",
    "window|is_closable",
    "window|is_always_on_top",
    "window|toggle_maximize",
    // The application: reading its identity.
    "app|name",
    "app|version",
    "app|identifier",
    "app|authors",
    "app|description",
    // The desktop: showing a folder of the batch in the file manager.
    "shell|open_folder",
};

}  // namespace

std::span<const std::string_view> granted_operations() {
    return kGranted;
}

Status check_permission(std::string_view operation) {
    if (std::find(kGranted.begin(), kGranted.end(), operation) != kGranted.end()) return Done{};
    return make_error("The operation \"" + std::string(operation) +
                      "\" is not allowed for window \"" + std::string(kMainWindowLabel) + "\".");
}

bool is_shell_operation(std::string_view name) {
    const auto bar = name.find('|');
    return bar != std::string_view::npos && bar > 0 && bar + 1 < name.size();
}

}  // namespace texmint::app
