// The GTK 3 and WebKitGTK host of the program's window: it opens window "main" with the
// embedded page, serves the page's two schemes, carries the bridge's calls and events
// and runs the event loop until the window is closed.
#pragma once

#include "app/window/context.h"
#include "platform/result.h"

namespace texmint::app {

struct LaunchOptions {
    // Set only by WebKit's WebDriver (the "--automation" argument): lets a WebDriver
    // session drive the window, for the end-to-end tests.
    bool automation = false;
};

// Runs the window until it is closed. Fails, before the window opens, when there is no
// display or the web view cannot be created; the error describes why.
Status run_gtk_shell(const AppContext& context, const LaunchOptions& options);

}  // namespace texmint::app
