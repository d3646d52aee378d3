// The native choosers (IFileOpenDialog, IFileSaveDialog) and message box, modal to the
// main window. They run their own message loop until closed.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/window/shell.h"

namespace texmint::app {

// Shows the chooser `request` asks for and returns the chosen absolute paths, none when
// the user cancelled. Folders with `directory`, several with `multiple`; filters match
// their extensions in any letter case (as Windows does).
std::vector<std::filesystem::path> run_chooser(HWND owner, const ChooserRequest& request);

// Shows a message box with one OK button and returns once it is closed.
void run_message_box(HWND owner, const std::string& title, const std::string& message);

// Asks `request`'s question with OK and Cancel (the default; Windows' own labels) and
// returns true when the user chose OK.
bool run_confirm_box(HWND owner, const ConfirmRequest& request);

// The pattern of a filter: "*.png;*.jpg" for {"png", "jpg"}; "*.*" for none.
std::wstring filter_pattern(const std::vector<std::string>& extensions);

}  // namespace texmint::app
