// The two schemes the web view serves from inside the program: texmint://app/ (the
// embedded page) and asset://localhost/ (local images within the asset scope).
#pragma once

#include <webkit2/webkit2.h>

#include "app/window/asset_scope.h"
#include "app/window/context.h"

namespace texmint::app {

// Registers both schemes on `web_context` as secure and CORS-enabled. `context` and
// `scope` must outlive the web context.
void register_schemes(WebKitWebContext* web_context, const AppContext& context,
                      const AssetScope& scope);

}  // namespace texmint::app
