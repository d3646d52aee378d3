// Starting the WebView2 runtime without Microsoft's loader library (its static form is
// built for MSVC only): WebView2Loader.dll beside the executable when someone put it
// there, else the installed Evergreen runtime found through the registry, whose
// EmbeddedBrowserWebView.dll is called as the loader calls it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/window/win/webview2_com.h"
#include "platform/result.h"

namespace texmint::app {

// A runtime version, "110.0.1587.40".
using RuntimeVersion = std::array<unsigned, 4>;

// The oldest runtime that serves custom schemes (texmint://, asset://).
inline constexpr RuntimeVersion kMinimumRuntime{110, 0, 1587, 40};
inline constexpr std::wstring_view kMinimumRuntimeText = L"110.0.1587.40";

// The version a text names: four numbers joined by dots; nothing for anything else.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// The runtime's client library below its folder (the registry's EBWebView value):
// <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll.
std::wstring client_library_path(std::wstring_view runtime_folder);

// An installed runtime recent enough for the program.
struct InstalledRuntime {
    std::wstring client_library;
    RuntimeVersion version;
};

// Looks for the Evergreen runtime, installed for the machine (HKLM) or for the user
// (HKCU), in the stable channel's ClientState key. The error says what is missing in the
// user's words and names the "Microsoft Edge WebView2 Runtime".
Result<InstalledRuntime> find_installed_runtime();

// How the environment is created: through WebView2Loader.dll beside the executable, or
// through the installed runtime's client library.
class RuntimeLoader {
  public:
    // Finds a way to start the runtime; fails with the user's words when there is none.
    static Result<RuntimeLoader> find();

    // Starts creating the environment; `handler` is called later, on this thread's
    // message loop. `user_data_folder` must be writable.
    HRESULT create_environment(
        const std::wstring& user_data_folder, ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

    // What was found, for the console: "WebView2Loader.dll" or the client library's path.
    const std::wstring& description() const { return description_; }

  private:
    using LoaderEntry =
        HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    using ClientEntry = HRESULT(STDAPICALLTYPE*)(
        BOOL, int, PCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

    LoaderEntry loader_ = nullptr;
    ClientEntry client_ = nullptr;
    std::wstring description_;
};

// The sentence for a missing or too old runtime.
std::string missing_runtime_message();

}  // namespace texmint::app
