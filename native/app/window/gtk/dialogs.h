// The native choosers and message box, modal to the main window.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/window/shell.h"

namespace texmint::app {

// Opens a GtkFileChooserNative for files, folders or a file to save. Filters match their
// extensions in any letter case. `done` receives the chosen paths, none when cancelled.
void open_file_chooser(GtkWindow* parent, const ChooserRequest& request,
                       std::function<void(std::vector<std::filesystem::path>)> done);

// Shows a message box with one OK button; `done` runs once it is closed.
void open_message_box(GtkWindow* parent, const std::string& title, const std::string& message,
                      std::function<void()> done);

// Asks `request`'s question with "Cancel" (the default) and its accepting button; `done`
// receives true when accepted.
void open_confirm_box(GtkWindow* parent, const ConfirmRequest& request,
                      std::function<void(bool)> done);

}  // namespace texmint::app
