// Files and folders dragged onto the window from other programs, reported to the page as
// the events drag-enter, drag-over, drag-leave and drag-drop with absolute paths, wherever
// on the window they are dropped. Dropped paths join the asset scope. Such drags are the
// shell's alone: the web view never sees them, so it can neither refuse them nor open a
// dropped file in place of the page. Drags that start inside the page stay the page's.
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
