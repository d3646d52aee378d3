/*
 * Brings WebView2 up as a chain of asynchronous steps: start asks for the environment,
 * on_environment asks for the controller, and on_controller sets up the view and opens the page.
 * The completion handlers arrive through the message loop of the thread that called start. A
 * failure inside start is returned to the caller, while a later one goes through fail to the
 * failed callback. After setup, the registered handlers filter navigations and pass the page's
 * strings on, and post sends JSON back while the page is showing.
 */
#include "app/window/win/webview.h"

#include <cstdio>

#include "app/window/bridge_script.h"
#include "app/window/webview_wiring.h"
#include "app/window/win/options.h"
#include "app/window/win/schemes.h"
#include "platform/system.h"
#include "platform/utf16_win.h"
#include "runner/work_folders.h"

namespace texmint::app {
namespace {

// The runtime's own setting for extra browser arguments, which Microsoft's loader
// applies and which Microsoft Edge WebDriver uses to reach a WebView2 program.
std::wstring additional_browser_arguments() {
    // With no buffer the call returns the length including the terminator, and with one it returns
    // the length without it. A value of 3 characters gives 4 and then 3, so the second resize
    // drops the terminator. Zero means there is no such variable, and no arguments are added.
    const DWORD size =
        GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(
        GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", value.data(), size));
    return value;
}

// The folder where the runtime keeps its data for this program: under the temporary
// folder, the program's only lasting traces.
Result<std::wstring> user_data_folder() {
    const auto folder = runner::private_temp_area("webview2");
    if (!folder) return Error{folder.error()};
    return folder->wstring();
}

}  // namespace

std::string describe_failure(HRESULT result) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text and writes its address
    // into the pointer, which is why the pointer's own address is cast to a string. The buffer has
    // to be released with LocalFree. Ignoring inserts keeps placeholders such as %1 from being
    // looked up in the null argument list. For an unknown code the pointer stays null and the
    // description is empty.
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string description = text != nullptr ? platform::utf16_to_utf8_lossy(text) : "";
    LocalFree(text);
    // System texts usually end in a full stop and a line break. Trimming them lets the code follow
    // on the same line: "Access is denied." becomes "Access is denied (0x80070005)".
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                    description.back() == ' ' || description.back() == '.')) {
        description.pop_back();
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return description.empty() ? std::string("error ") + code : description + " (" + code + ")";
}

// The slash added to page_prefix_ ends the host part, so post does not accept an address whose
// host merely begins with the same characters as the page's.
WebViewHost::WebViewHost(HWND window, const AppContext& context, const AssetScope& scope,
                         WebViewEvents& events)
    : window_(window),
      context_(context),
      scope_(scope),
      events_(events),
      page_prefix_(std::string(context.security.page_origin) + "/") {}

Status WebViewHost::start(const RuntimeLoader& loader) {
    auto folder = user_data_folder();
    if (!folder) return make_error("cannot prepare the web view's data folder: " + folder.error());
    auto options = make_environment_options(scheme_registrations(context_.security),
                                            additional_browser_arguments());
    // The handler captures this, so the host must stay alive until the runtime has called back.
    // Success here means only that creation was started.
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                 HRESULT, ICoreWebView2Environment*>(
        [this](HRESULT result, ICoreWebView2Environment* environment) {
            return on_environment(result, environment);
        });
    const HRESULT started = loader.create_environment(*folder, options.get(), handler.get());
    if (FAILED(started)) {
        return make_error("the Microsoft Edge WebView2 Runtime did not start: " +
                          describe_failure(started));
    }
    return Done{};
}

HRESULT WebViewHost::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
        fail("the Microsoft Edge WebView2 Runtime did not start", result);
        return S_OK;
    }
    // The pointer is lent for the length of the callback. It is kept because the controller is
    // created from it now and serve_schemes needs it later.
    environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                 ICoreWebView2Controller*>(
        [this](HRESULT created, ICoreWebView2Controller* controller) {
            return on_controller(created, controller);
        });
    const HRESULT asked = environment_->CreateCoreWebView2Controller(window_, handler.get());
    if (FAILED(asked)) fail("cannot create the web view", asked);
    return S_OK;
}

HRESULT WebViewHost::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) {
        fail("cannot create the web view", result);
        return S_OK;
    }
    controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
    // Each step runs only if the one before it succeeded, and the first failure is the one
    // reported. All of them come before Navigate: settings and the injected script take effect for
    // documents loaded afterwards, and the scheme handlers must be ready for the page's first
    // request.
    HRESULT step = controller_->get_CoreWebView2(view_.put());
    if (SUCCEEDED(step)) step = configure();
    if (SUCCEEDED(step)) step = serve_schemes(view_.get(), environment_.get(), context_, scope_);
    if (SUCCEEDED(step)) step = watch_navigation();
    if (SUCCEEDED(step)) step = watch_messages();
    if (SUCCEEDED(step)) {
        step = view_->AddScriptToExecuteOnDocumentCreated(
            platform::utf8_to_utf16(bridge_script()).c_str(), nullptr);
    }
    if (FAILED(step)) {
        fail("cannot set up the web view", step);
        return S_OK;
    }
    // Size changes that came before the controller existed were ignored by resize, so the current
    // client area is applied here.
    RECT client{};
    GetClientRect(window_, &client);
    resize(client);
    controller_->put_IsVisible(TRUE);
    if (events_.navigated) events_.navigated();  // the view's windows exist now
    step = view_->Navigate(platform::utf8_to_utf16(context_.window.content).c_str());
    if (FAILED(step)) fail("cannot open the page", step);
    return S_OK;
}

HRESULT WebViewHost::configure() {
    const WindowSettings& window = context_.window;
    ComPtr<ICoreWebView2Settings> settings;
    HRESULT result = view_->get_Settings(settings.put());
    if (FAILED(result)) return result;
    // The braced list is evaluated in full, from first to last, before the loop starts. Every
    // setting is therefore attempted, and the loop returns the first failure among them.
    for (const HRESULT step : {
             settings->put_IsScriptEnabled(window.page_scripts),
             settings->put_IsWebMessageEnabled(TRUE),
             settings->put_AreDevToolsEnabled(window.developer_tools),
             settings->put_IsZoomControlEnabled(window.zoom_hot_keys),
             settings->put_IsStatusBarEnabled(FALSE),
             settings->put_AreHostObjectsAllowed(FALSE),
         }) {
        if (FAILED(step)) return step;
    }
    // Drops are the shell's (win/drops.h), never the web view's.
    if (auto dropping = controller_.as<ICoreWebView2Controller4>()) {
        // When the runtime does not offer this interface, result still holds the success of
        // get_Settings and setup carries on.
        result = dropping->put_AllowExternalDrop(FALSE);
    }
    return result;
}

HRESULT WebViewHost::watch_navigation() {
    // Only the program's page is ever shown, in the view and in its frames.
    auto starting = make_callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                  ICoreWebView2NavigationStartingEventArgs*>(
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            CoTaskString uri;
            const bool known = SUCCEEDED(args->get_Uri(uri.put()));
            // An address that cannot be read is cancelled just like one that may_navigate refuses.
            if (!known || !may_navigate(uri.utf8(), context_.security)) args->put_Cancel(TRUE);
            return S_OK;
        });
    auto completed = make_callback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                   ICoreWebView2NavigationCompletedEventArgs*>(
        [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
            // The outcome in the arguments is not looked at, so a navigation that failed is
            // reported as well.
            if (events_.navigated) events_.navigated();
            return S_OK;
        });
    auto new_window = make_callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2NewWindowRequestedEventArgs*>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            return args->put_Handled(TRUE);  // and no window is given: nothing opens
        });
    // Each registration overwrites the token. That is enough because no handler is removed later.
    // The same starting handler serves the top document and its frames.
    EventRegistrationToken token{};
    HRESULT result = view_->add_NavigationStarting(starting.get(), &token);
    if (SUCCEEDED(result)) result = view_->add_FrameNavigationStarting(starting.get(), &token);
    if (SUCCEEDED(result)) result = view_->add_NavigationCompleted(completed.get(), &token);
    if (SUCCEEDED(result)) result = view_->add_NewWindowRequested(new_window.get(), &token);
    return result;
}

HRESULT WebViewHost::watch_messages() {
    auto received = make_callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                  ICoreWebView2WebMessageReceivedEventArgs*>(
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            CoTaskString source, text;
            if (FAILED(args->get_Source(source.put()))) return S_OK;
            // Calls are posted as strings; anything else is no call.
            if (FAILED(args->TryGetWebMessageAsString(text.put()))) return S_OK;
            // The sender's address goes along with the text, so that the receiver can judge where
            // the call came from.
            if (events_.message) events_.message(source.utf8(), text.utf8());
            return S_OK;
        });
    EventRegistrationToken token{};
    return view_->add_WebMessageReceived(received.get(), &token);
}

void WebViewHost::resize(const RECT& client) {
    // Does nothing until on_controller has stored the controller.
    if (controller_) controller_->put_Bounds(client);
}

double WebViewHost::scale() const {
    // The rasterization scale also includes the user's text size setting, which the window's DPI
    // does not show. The fallback uses the DPI alone: 120 / 96 = 1.25.
    if (auto scaled = controller_.as<ICoreWebView2Controller3>()) {
        double value = 1.0;
        if (SUCCEEDED(scaled->get_RasterizationScale(&value)) && value > 0) return value;
    }
    return GetDpiForWindow(window_) / static_cast<double>(USER_DEFAULT_SCREEN_DPI);
}

void WebViewHost::post(const std::string& json) {
    if (!view_) return;
    CoTaskString source;
    // The address is checked at the moment of sending, since the view may not have reached the
    // page yet. A message that does not match is dropped without an error.
    if (FAILED(view_->get_Source(source.put())) || !source.utf8().starts_with(page_prefix_)) return;
    view_->PostWebMessageAsJson(platform::utf8_to_utf16(json).c_str());
}

void WebViewHost::fail(std::string_view what, HRESULT result) {
    // The shell's callback destroys the window before this returns, so callers leave straight
    // afterwards and report S_OK to the runtime.
    if (events_.failed) events_.failed(std::string(what) + ": " + describe_failure(result));
}

}  // namespace texmint::app
