// Files and folders dragged onto the window from other programs, reported to the page as
// the events drag-enter, drag-over, drag-leave and drag-drop with absolute paths and the
// cursor in CSS pixels, wherever on the window they are dropped. Dropped paths join the
// asset scope. The web view's own handling of drops is switched off
// (AllowExternalDrop), so it can neither refuse them nor open a dropped file in place of
// the page; this drop target is registered on the window and on every window the web
// view creates inside it.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <oleidl.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "app/window/asset_scope.h"
#include "app/window/shell.h"
#include "app/window/win/com.h"

namespace texmint::app {

// The absolute paths a drag carries as CF_HDROP; none when it carries no files.
std::vector<std::filesystem::path> dropped_paths(IDataObject* data);

// The drop target. `scale` gives the window's device pixels per CSS pixel. `shell` and
// `scope` must outlive it.
ComPtr<IDropTarget> make_drop_target(HWND window, std::function<double()> scale, Shell& shell,
                                     AssetScope& scope);

// Registers `target` on `window` and on each of its descendants that has not got it yet
// (the web view creates its windows lazily, so this is repeated after navigations).
// Needs OleInitialize on this thread.
void register_drop_target(HWND window, IDropTarget* target);

}  // namespace texmint::app
