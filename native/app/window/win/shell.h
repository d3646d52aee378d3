// The Windows host of the program's window: a Win32 window with WebView2 showing the
// embedded page, the page's two schemes, the bridge's calls and events, drops and the
// message loop until the window is closed.
#pragma once

#include "app/window/context.h"
#include "platform/result.h"

namespace texmint::app {

// Runs the window until it is closed. Fails, before the window opens, when the WebView2
// runtime is missing (the error names the "Microsoft Edge WebView2 Runtime"), and later
// when the web view cannot be created; the error describes why.
Status run_webview2_shell(const AppContext& context);

}  // namespace texmint::app
