// The web view inside the main window: creates the WebView2 environment (with the two
// custom schemes) and its controller, applies the window's settings, injects the bridge
// script, serves the schemes, keeps every navigation on the page and carries web
// messages both ways.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/window/asset_scope.h"
#include "app/window/context.h"
#include "app/window/win/com.h"
#include "app/window/win/loader.h"
#include "platform/result.h"

namespace texmint::app {

struct WebViewEvents {
    std::function<void(std::string failure)> failed;  // creation failed; the user's words
    std::function<void()> navigated;                  // a navigation completed
    // A web message from the document at `source`.
    std::function<void(std::string source, std::string text)> message;
};

class WebViewHost {
  public:
    // `context`, `scope` and `events` must outlive the host.
    WebViewHost(HWND window, const AppContext& context, const AssetScope& scope,
                WebViewEvents& events);

    // Starts creating the environment and the web view; the rest happens on the main
    // loop. Fails at once when the environment cannot even be started.
    Status start(const RuntimeLoader& loader);

    // Fits the web view to the window's client area.
    void resize(const RECT& client);

    // Device pixels per CSS pixel.
    double scale() const;

    // Sends a JSON message to the page, while the view shows the page.
    void post(const std::string& json);

  private:
    HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
    HRESULT configure();
    HRESULT watch_navigation();
    HRESULT watch_messages();
    void fail(std::string_view what, HRESULT result);

    HWND window_;
    const AppContext& context_;
    const AssetScope& scope_;
    WebViewEvents& events_;
    std::string page_prefix_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
};

// The text of a failed HRESULT, for the user: the system's description and the code.
std::string describe_failure(HRESULT result);

}  // namespace texmint::app
