// Files and folders dragged onto the window, reported to the page as the events
// drag-enter, drag-over, drag-leave and drag-drop with absolute paths. Dropped paths
// join the asset scope. The web view keeps its own handling of the drag (the page's DOM
// drag events still fire); navigating to a dropped file is refused elsewhere.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "app/window/asset_scope.h"
#include "app/window/shell.h"

namespace texmint::app {

class DropTracker;

// Watches drags over `view`. `shell` and `scope` must outlive the returned tracker, and
// the tracker must outlive the view's signal handlers (keep it until the loop ends).
std::unique_ptr<DropTracker, void (*)(DropTracker*)> track_drops(WebKitWebView* view, Shell& shell,
                                                                 AssetScope& scope);

}  // namespace texmint::app
