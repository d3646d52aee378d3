// The page's calls arriving through WebKit's script message handler: each is handed to
// the bridge, and its answer goes back as the reply that settles the page's promise.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "app/window/bridge.h"

namespace texmint::app {

// Receives the messages of `view`'s page through `manager`, but only while the view shows
// a document of `page_origin`. `bridge` must outlive the manager.
void connect_messages(WebKitUserContentManager* manager, WebKitWebView* view, Bridge& bridge,
                      std::string_view page_origin);

}  // namespace texmint::app
