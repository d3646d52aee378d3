// The script the shell injects into the page before any of the page's own scripts run.
#pragma once

#include <string_view>

namespace texmint::app {

// Defines window.__TEXMINT__ (invoke, convertFileSrc, listen) when the document comes
// from texmint://app/ in the top frame, and nowhere else. Under WebKit it talks to the
// native side through the script message handler kMessageHandler, whose replies are the
// texts of encode_answer, and receives events through kEventFunction; under WebView2
// through web messages both ways (webview_wiring.h).
std::string_view bridge_script();

inline constexpr std::string_view kMessageHandler = "texmint";
inline constexpr std::string_view kEventFunction = "__TEXMINT_EVENT__";

}  // namespace texmint::app
