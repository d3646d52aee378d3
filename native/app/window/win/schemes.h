// The two schemes served to WebView2: each request on texmint://app/ or asset://localhost/
// is answered from the decision of scheme_response.h, as a WebView2 response.
#pragma once

#include "app/window/asset_scope.h"
#include "app/window/context.h"
#include "app/window/win/com.h"

namespace texmint::app {

// Registers the request filters of both schemes on `view` and answers their requests.
// `context` and `scope` must outlive the view.
HRESULT serve_schemes(ICoreWebView2* view, ICoreWebView2Environment* environment,
                      const AppContext& context, const AssetScope& scope);

}  // namespace texmint::app
