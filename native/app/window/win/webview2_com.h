// The WebView2 COM interfaces the Windows backend uses, declared here because no SDK can
// be installed where the program is built (see docs/windows-webview2.md).
//
// Written the way Microsoft's WebView2.h writes them, so that each can be held against
// the SDK: one struct per interface under the SDK's name, deriving from its base, with its
// interface ID, and every method up to the last one the program calls, in vtable order,
// under the SDK's own name and parameter types. The comment before each method is its
// vtable slot (IUnknown holds 0 to 2). A wrong slot is a crash on Windows that no test
// under Wine can catch.
//
// Where the order comes from: Microsoft's reference pages (learn.microsoft.com,
// "WebView2 Win32 C++ <interface>") give each method's signature and the release that
// introduced it, but list members alphabetically; the order is the SDK's (WebView2.idl,
// release 1.0.1587.40 or later), as carried by two independent bindings generated from
// it: the C++/WinRT metadata bindings (webview2-com-sys, ICoreWebView2*_Vtbl) and the
// generated Go bindings (go-webview2, slot numbers per method). Every slot and IID below
// was compared with both, and the IIDs also with a third list (the AutoIt UDF's
// $sIID_* constants); docs/windows-check.md says how to verify them on Windows.
#pragma once

#include <eventtoken.h>
#include <objidl.h>
#include <rpc.h>
#include <rpcndr.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace texmint::app {

// The interface ID of interface `T` (declared with TEXMINT_WEBVIEW2_INTERFACE).
template <class T>
inline constexpr IID kIid{};

// "76eceacb-0462-4d94-ac83-423a6793775e" as a GUID (the registry form without braces).
constexpr IID iid_from_text(const char (&text)[37]) {
    // Reads `digits` characters from position `at` as one number, most significant digit first.
    // The calls below ask for 2, 4 or 8 digits, and eight are the most that fit the 32-bit result.
    const auto hex = [&](int at, int digits) {
        std::uint32_t value = 0;
        for (int i = at; i < at + digits; ++i) {
            const char c = text[i];
            // Both letter cases are accepted: 'e' and 'E' each give 4 + 10 = 14. The value 0xff
            // marks any other character and cannot be mistaken for a digit, since the largest
            // digit is 15.
            const std::uint32_t digit = c >= '0' && c <= '9'   ? c - '0'
                                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                               : 0xff;
            // The macro uses the result to initialize a constexpr variable, so a mistyped ID stops
            // the build instead of failing at run time.
            if (digit == 0xff) throw "not a hexadecimal digit";  // fails the constant evaluation
            // For "0462" the value goes 0, 4, 4 * 16 + 6 = 70, 70 * 16 + 2 = 1122, which is
            // 0x0462.
            value = value * 16 + digit;
        }
        return value;
    };
    // The groups have 8, 4, 4, 4 and 12 digits, which puts the dashes at 8, 13, 18 and 23. The
    // parameter's array type already fixes the length at 36 characters and the terminator, so a
    // text with a character too many or too few does not compile at all.
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        throw "not an interface ID";
    }
    // Starts from zeros because a constexpr function could not leave a variable uninitialized
    // before C++20; every field is then overwritten.
    IID iid{};
    // The first three groups are stored as whole numbers, so the digits are taken in reading order
    // and the machine's byte order needs no handling here.
    iid.Data1 = hex(0, 8);
    // Four digits give at most 0xffff, so the narrowing cast loses nothing.
    iid.Data2 = static_cast<unsigned short>(hex(9, 4));
    iid.Data3 = static_cast<unsigned short>(hex(14, 4));
    // From the fourth group on the ID is a sequence of bytes, stored in the order of the text. A
    // group "ac83" becomes 0xac and then 0x83, not one 16-bit number.
    iid.Data4[0] = static_cast<unsigned char>(hex(19, 2));
    iid.Data4[1] = static_cast<unsigned char>(hex(21, 2));
    // The last group starts at 24, after the dash at 23. The offsets run 24, 26 and so on to 34,
    // so the final pass reads characters 34 and 35, the last two of the text. "423a6793775e" fills
    // Data4[2] to Data4[7] with 42, 3a, 67, 93, 77 and 5e.
    for (int i = 0; i < 6; ++i) iid.Data4[2 + i] = static_cast<unsigned char>(hex(24 + 2 * i, 2));
    return iid;
}

}  // namespace texmint::app

// MIDL_INTERFACE("iid") name, as in the SDK; GCC ignores the IID in __declspec(uuid), so
// it is also kept as texmint::app::kIid<name>.
#define TEXMINT_WEBVIEW2_INTERFACE(iid, name)                                         \
    struct name;                                                                      \
    template <>                                                                       \
    inline constexpr IID texmint::app::kIid<name> = texmint::app::iid_from_text(iid); \
    MIDL_INTERFACE(iid) name

// Enumerations and structures (values as in the SDK).
typedef enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT {
    // Passed to AddWebResourceRequestedFilter, it matches requests of every kind, so the address
    // pattern alone decides which ones raise the event.
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
} COREWEBVIEW2_WEB_RESOURCE_CONTEXT;

// The parameter type of MoveFocus. An enumeration like this one cannot be declared without its
// enumerators, so it is defined here, while the interfaces further down need just a forward
// declaration.
typedef enum COREWEBVIEW2_MOVE_FOCUS_REASON {
    // The reason for focus given by the program's own code rather than by the user tabbing into
    // the view.
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
} COREWEBVIEW2_MOVE_FOCUS_REASON;

// Needed for the signatures of get_BoundsMode and put_BoundsMode, which hold two slots in
// ICoreWebView2Controller3.
typedef enum COREWEBVIEW2_BOUNDS_MODE {
    // Bounds are read as physical pixels whatever the rasterization scale. This is the runtime's
    // default and fits WebViewHost::resize, which passes on the client rectangle without scaling
    // it.
    COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS = 0,
} COREWEBVIEW2_BOUNDS_MODE;

// Present for the signature of CapturePreview, which has to keep its slot in ICoreWebView2.
typedef enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT {
    COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG = 0,
} COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT;

// Passed by value to put_DefaultBackgroundColor, so the size of four bytes and the order of the
// fields are part of the binary interface.
typedef struct COREWEBVIEW2_COLOR {
    // Alpha comes first, unlike in a COLORREF, which begins with red and has no alpha. Opaque red
    // is therefore {255, 255, 0, 0}.
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
} COREWEBVIEW2_COLOR;

// Interfaces that appear only as parameter types of methods the program does not call.
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
// WebViewHost::on_controller does call the method that takes this handler, but passes null, for
// which the incomplete type is enough. Passing a real handler would need the full interface with
// its ID and Invoke.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
// An object handed out by the runtime, not a handler. It appears behind a pointer to a pointer, so
// its layout is not needed until something is called on it.
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
// To read the headers of a navigation, this interface would first have to be defined with its ID
// and its slots.
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2MoveFocusRequestedEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2RasterizationScaleChangedEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2ZoomFactorChangedEventHandler;

// The handlers below name these types before their definitions, and the definitions in turn name
// the handlers, so neither group could come first without these lines.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
// This type gets no definition further down, so a handler for completed navigations can receive
// the pointer but not ask it for the outcome.
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;

// ---- Completion and event handlers: implemented by the program.

TEXMINT_WEBVIEW2_INTERFACE("4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d",
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode,
                                                     ICoreWebView2Environment * result) = 0;
};

// The macro ends with the struct's name, so the base clause and the body follow its closing
// parenthesis. WebViewHost::on_environment supplies the implementation. `result` is lent for the
// call: whoever keeps the controller must add a reference, and it is to be used only after
// errorCode has been checked.
TEXMINT_WEBVIEW2_INTERFACE("6c4819f3-c9b7-4260-8127-c9f5bde7f68c",
                           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode,
                                                     ICoreWebView2Controller * result) = 0;
};

// Serves both the view's own navigations and those of its frames, which is why
// WebViewHost::watch_navigation can register one object with add_NavigationStarting and
// add_FrameNavigationStarting.
TEXMINT_WEBVIEW2_INTERFACE("9adbe429-f36d-432b-9ddc-f8881fbd76e3",
                           ICoreWebView2NavigationStartingEventHandler)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Invoke(
        ICoreWebView2 * sender, ICoreWebView2NavigationStartingEventArgs * args) = 0;
};

// The event is raised for failed navigations too, so a call means that loading has ended, not that
// the page is shown.
TEXMINT_WEBVIEW2_INTERFACE("d33a35bf-1c49-4f98-93ab-006e0533fe1c",
                           ICoreWebView2NavigationCompletedEventHandler)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Invoke(
        ICoreWebView2 * sender, ICoreWebView2NavigationCompletedEventArgs * args) = 0;
};

// The runtime calls this on the thread that created the view, while that thread pumps its
// messages; a slow handler therefore holds up the window.
TEXMINT_WEBVIEW2_INTERFACE("57213f19-00e6-49fa-8e07-898ea01ecbd2",
                           ICoreWebView2WebMessageReceivedEventHandler)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Invoke(
        ICoreWebView2 * sender, ICoreWebView2WebMessageReceivedEventArgs * args) = 0;
};

// The answer is given through `args` before Invoke returns. If the handler leaves them alone, the
// runtime opens a window of its own.
TEXMINT_WEBVIEW2_INTERFACE("d4c185fe-c81c-4989-97af-2d3fa7ab5651",
                           ICoreWebView2NewWindowRequestedEventHandler)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Invoke(
        ICoreWebView2 * sender, ICoreWebView2NewWindowRequestedEventArgs * args) = 0;
};

// Registering this handler is not enough: the event is raised just for requests that match a
// filter added with AddWebResourceRequestedFilter.
TEXMINT_WEBVIEW2_INTERFACE("ab00b74c-15f1-4646-80e8-e76341d25d71",
                           ICoreWebView2WebResourceRequestedEventHandler)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE Invoke(
        ICoreWebView2 * sender, ICoreWebView2WebResourceRequestedEventArgs * args) = 0;
};

// ---- Environment options: implemented by the program (the SDK's own implementation,
// WebView2EnvironmentOptions.h, needs WRL, which MinGW lacks).

TEXMINT_WEBVIEW2_INTERFACE("d60ac92c-37a6-4b26-a39e-95cfe59047bb",
                           ICoreWebView2CustomSchemeRegistration)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR * schemeName) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL * treatAsSecure) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) = 0;
    /* 6 */ virtual HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32 * allowedOriginsCount,
                                                                LPWSTR * *allowedOrigins) = 0;
    /* 7 */ virtual HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 allowedOriginsCount,
                                                                LPCWSTR * allowedOrigins) = 0;
    /* 8 */ virtual HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL *
                                                                        hasAuthorityComponent) = 0;
    /* 9 */ virtual HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(
        BOOL hasAuthorityComponent) = 0;
};

// Here the roles are reversed, as the runtime calls and the program answers. Every slot needs an
// implementation, including settings the program does not care about, or the class stays abstract.
// Strings returned by the getters must come from CoTaskMemAlloc, because the caller frees them
// with CoTaskMemFree.
TEXMINT_WEBVIEW2_INTERFACE("2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5", ICoreWebView2EnvironmentOptions)
    : public IUnknown {
  public:
    /*  3 */ virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR * value) = 0;
    /*  4 */ virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    /*  5 */ virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR * value) = 0;
    /*  6 */ virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    /*  7 */ virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR *
                                                                                  value) = 0;
    /*  8 */ virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(
        LPCWSTR value) = 0;
    /*  9 */ virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(
        BOOL * allow) = 0;
    /* 10 */ virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(
        BOOL allow) = 0;
};

// Not derived from ICoreWebView2EnvironmentOptions3: each options interface derives from
// IUnknown and is reached through QueryInterface.
TEXMINT_WEBVIEW2_INTERFACE("ac52d13f-0d38-475a-9dca-876580d6793e", ICoreWebView2EnvironmentOptions4)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32 * count, ICoreWebView2CustomSchemeRegistration * **schemeRegistrations) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
        UINT32 count, ICoreWebView2CustomSchemeRegistration * *schemeRegistrations) = 0;
};

// ---- Objects of the runtime: called by the program.

TEXMINT_WEBVIEW2_INTERFACE("aafcc94f-fa27-48fd-97df-830ef75aaec9", ICoreWebView2WebResourceResponse)
    : public IUnknown{
          // Only created and handed back; no method is called.
      };

// The SDK's interface goes on after this method. Stopping early is allowed because the runtime
// creates the object and its real vtable is longer. An interface the program implements must be
// complete instead, or the runtime would call past the end of the table.
TEXMINT_WEBVIEW2_INTERFACE("97055cd4-512c-4264-8b5f-e3f446cea6a5", ICoreWebView2WebResourceRequest)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR * uri) = 0;
};

// get_Request hands out a reference that the caller has to release. The response given to
// put_Response answers the request; without one the request takes its ordinary route. get_Response
// is declared to keep put_Response in slot 5.
TEXMINT_WEBVIEW2_INTERFACE("453e667f-12c7-49d4-be6d-ddbe7956f57a",
                           ICoreWebView2WebResourceRequestedEventArgs)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest *
                                                          *request) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse *
                                                           *response) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse *
                                                           response) = 0;
};

// A redirect raises the event again with the new address, so the check in
// WebViewHost::watch_navigation also sees where a redirect leads. put_Cancel has to be called
// before the handler returns. Slots 4 to 7 are there to bring it to slot 8.
TEXMINT_WEBVIEW2_INTERFACE("5b495469-e119-438a-9b18-7604f25f2e49",
                           ICoreWebView2NavigationStartingEventArgs)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR * uri) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL * isUserInitiated) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL * isRedirected) = 0;
    /* 6 */ virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders *
                                                                 *requestHeaders) = 0;
    /* 7 */ virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL * cancel) = 0;
    /* 8 */ virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

// For NewWindow the put comes before the get, against the order used for other properties in this
// file, so the two must not be tidied into the usual pair. Setting Handled without giving a window
// suppresses the popup, which is what the handler in WebViewHost::watch_navigation does.
TEXMINT_WEBVIEW2_INTERFACE("34acb11c-fc37-4418-9132-f9c21d1eafb9",
                           ICoreWebView2NewWindowRequestedEventArgs)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR * uri) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2 * newWindow) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2 * *newWindow) = 0;
    /* 6 */ virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// TryGetWebMessageAsString fails when the page posted something other than a string, and
// WebViewHost::watch_messages relies on that to ignore such messages. get_WebMessageAsJson would
// accept any kind of value. The strings returned are the caller's to free.
TEXMINT_WEBVIEW2_INTERFACE("0f99a40c-e962-4207-9e92-e3d542eff849",
                           ICoreWebView2WebMessageReceivedEventArgs)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR * source) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR * webMessageAsJson) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR *
                                                                       webMessageAsString) = 0;
};

// Eight properties, each a get followed by its put, so the property at index n has slots 3 + 2n
// and 4 + 2n: AreDevToolsEnabled has index 4 and therefore slots 11 and 12. Changes take effect
// with the next navigation, which is why WebViewHost::configure runs before the page is opened.
TEXMINT_WEBVIEW2_INTERFACE("e562e4f0-d7fa-43ac-8d71-c05150499f00", ICoreWebView2Settings)
    : public IUnknown {
  public:
    /*  3 */ virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL * isScriptEnabled) = 0;
    /*  4 */ virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;
    /*  5 */ virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL *
                                                                       isWebMessageEnabled) = 0;
    /*  6 */ virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(
        BOOL isWebMessageEnabled) = 0;
    /*  7 */ virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(
        BOOL * areDefaultScriptDialogsEnabled) = 0;
    /*  8 */ virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(
        BOOL areDefaultScriptDialogsEnabled) = 0;
    /*  9 */ virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL *
                                                                      isStatusBarEnabled) = 0;
    /* 10 */ virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;
    /* 11 */ virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL *
                                                                      areDevToolsEnabled) = 0;
    /* 12 */ virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;
    /* 13 */ virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL *
                                                                                 enabled) = 0;
    /* 14 */ virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    /* 15 */ virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL * allowed) = 0;
    /* 16 */ virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
    /* 17 */ virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL * enabled) = 0;
    /* 18 */ virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
};

// A call goes through the slot's position, not its name: with 8-byte pointers Navigate is read at
// byte 5 * 8 = 40 of the table and AddWebResourceRequestedFilter at 57 * 8 = 456. Removing or
// reordering a method that looks unused would shift all those after it and still compile. Each
// event has an add that fills in a token and a remove that takes it. The list may end at the
// filter method because no interface here derives from this one.
TEXMINT_WEBVIEW2_INTERFACE("76eceacb-0462-4d94-ac83-423a6793775e", ICoreWebView2)
    : public IUnknown {
  public:
    /*  3 */ virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings * *settings) = 0;
    /*  4 */ virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR * uri) = 0;
    /*  5 */ virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    /*  6 */ virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
    /*  7 */ virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /*  8 */ virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(
        EventRegistrationToken token) = 0;
    /*  9 */ virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(
        ICoreWebView2ContentLoadingEventHandler * eventHandler, EventRegistrationToken * token) = 0;
    /* 10 */ virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(
        EventRegistrationToken token) = 0;
    /* 11 */ virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(
        ICoreWebView2SourceChangedEventHandler * eventHandler, EventRegistrationToken * token) = 0;
    /* 12 */ virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(
        EventRegistrationToken token) = 0;
    /* 13 */ virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(
        ICoreWebView2HistoryChangedEventHandler * eventHandler, EventRegistrationToken * token) = 0;
    /* 14 */ virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(
        EventRegistrationToken token) = 0;
    /* 15 */ virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 16 */ virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(
        EventRegistrationToken token) = 0;
    /* 17 */ virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 18 */ virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(
        EventRegistrationToken token) = 0;
    /* 19 */ virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 20 */ virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(
        EventRegistrationToken token) = 0;
    /* 21 */ virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(
        ICoreWebView2ScriptDialogOpeningEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 22 */ virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(
        EventRegistrationToken token) = 0;
    /* 23 */ virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(
        ICoreWebView2PermissionRequestedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 24 */ virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(
        EventRegistrationToken token) = 0;
    /* 25 */ virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
        ICoreWebView2ProcessFailedEventHandler * eventHandler, EventRegistrationToken * token) = 0;
    /* 26 */ virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(
        EventRegistrationToken token) = 0;
    /* 27 */ virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler * handler) = 0;
    /* 28 */ virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(
        LPCWSTR id) = 0;
    /* 29 */ virtual HRESULT STDMETHODCALLTYPE ExecuteScript(
        LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler * handler) = 0;
    /* 30 */ virtual HRESULT STDMETHODCALLTYPE CapturePreview(
        COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream * imageStream,
        ICoreWebView2CapturePreviewCompletedHandler * handler) = 0;
    /* 31 */ virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    /* 32 */ virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;
    /* 33 */ virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(
        LPCWSTR webMessageAsString) = 0;
    /* 34 */ virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler * handler, EventRegistrationToken * token) = 0;
    /* 35 */ virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(
        EventRegistrationToken token) = 0;
    /* 36 */ virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
        LPCWSTR methodName, LPCWSTR parametersAsJson,
        ICoreWebView2CallDevToolsProtocolMethodCompletedHandler * handler) = 0;
    /* 37 */ virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32 * value) = 0;
    /* 38 */ virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL * canGoBack) = 0;
    /* 39 */ virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL * canGoForward) = 0;
    /* 40 */ virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    /* 41 */ virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    /* 42 */ virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
        LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver * *receiver) = 0;
    /* 43 */ virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    /* 44 */ virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 45 */ virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(
        EventRegistrationToken token) = 0;
    /* 46 */ virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
        ICoreWebView2DocumentTitleChangedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 47 */ virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(
        EventRegistrationToken token) = 0;
    /* 48 */ virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR * title) = 0;
    /* 49 */ virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name,
                                                                     VARIANT * object) = 0;
    /* 50 */ virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
    /* 51 */ virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    /* 52 */ virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 53 */ virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(
        EventRegistrationToken token) = 0;
    /* 54 */ virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(
        BOOL * containsFullScreenElement) = 0;
    /* 55 */ virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 56 */ virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(
        EventRegistrationToken token) = 0;
    /* 57 */ virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        LPCWSTR const uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT const resourceContext) = 0;
};

// Stands for the view as part of its parent window: place, visibility, zoom and focus, with the
// page itself reached through get_CoreWebView2. Unlike ICoreWebView2 it has to be declared to its
// very last method, because ICoreWebView2Controller2 continues at slot 26.
TEXMINT_WEBVIEW2_INTERFACE("4d00c0d1-9434-4eb6-8078-8697a560334f", ICoreWebView2Controller)
    : public IUnknown {
  public:
    /*  3 */ virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL * isVisible) = 0;
    /*  4 */ virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
    /*  5 */ virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT * bounds) = 0;
    /*  6 */ virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    /*  7 */ virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
    /*  8 */ virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
    /*  9 */ virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(
        ICoreWebView2ZoomFactorChangedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 10 */ virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(
        EventRegistrationToken token) = 0;
    /* 11 */ virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds,
                                                                      double zoomFactor) = 0;
    /* 12 */ virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    /* 13 */ virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(
        ICoreWebView2MoveFocusRequestedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 14 */ virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(
        EventRegistrationToken token) = 0;
    /* 15 */ virtual HRESULT STDMETHODCALLTYPE add_GotFocus(
        ICoreWebView2FocusChangedEventHandler * eventHandler, EventRegistrationToken * token) = 0;
    /* 16 */ virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
    /* 17 */ virtual HRESULT STDMETHODCALLTYPE add_LostFocus(
        ICoreWebView2FocusChangedEventHandler * eventHandler, EventRegistrationToken * token) = 0;
    /* 18 */ virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
    /* 19 */ virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 20 */ virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(
        EventRegistrationToken token) = 0;
    /* 21 */ virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND * parentWindow) = 0;
    /* 22 */ virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;
    /* 23 */ virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    /* 24 */ virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    /* 25 */ virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 * *coreWebView2) = 0;
};

// Inherits slots 0 to 25 and adds two. The program calls neither in WebViewHost, but both must
// stay, since they put the next interface at slot 28.
TEXMINT_WEBVIEW2_INTERFACE("c979903e-d4ca-4228-92eb-47ee3fa96eab", ICoreWebView2Controller2)
    : public ICoreWebView2Controller {
  public:
    /* 26 */ virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR *
                                                                          backgroundColor) = 0;
    /* 27 */ virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(
        COREWEBVIEW2_COLOR backgroundColor) = 0;
};

// WebViewHost::scale asks the controller for this interface and reads slot 28. The remaining
// methods are declared in full because ICoreWebView2Controller4 goes on from slot 36.
TEXMINT_WEBVIEW2_INTERFACE("f9614724-5d2b-41dc-aef7-73d62b51543b", ICoreWebView2Controller3)
    : public ICoreWebView2Controller2 {
  public:
    /* 28 */ virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;
    /* 29 */ virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;
    /* 30 */ virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL *
                                                                                   value) = 0;
    /* 31 */ virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;
    /* 32 */ virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(
        ICoreWebView2RasterizationScaleChangedEventHandler * eventHandler,
        EventRegistrationToken * token) = 0;
    /* 33 */ virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(
        EventRegistrationToken token) = 0;
    /* 34 */ virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE *
                                                              boundsMode) = 0;
    /* 35 */ virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(
        COREWEBVIEW2_BOUNDS_MODE boundsMode) = 0;
};

// WebViewHost::configure queries for this interface to turn off the view's own handling of drops.
// A pointer to the base controller must not simply be cast to it: an older runtime may have a
// shorter table, and the query is what finds out.
TEXMINT_WEBVIEW2_INTERFACE("97d418d5-a426-4e49-a151-e1a10f327d9e", ICoreWebView2Controller4)
    : public ICoreWebView2Controller3 {
  public:
    /* 36 */ virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL * value) = 0;
    /* 37 */ virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;
};

// The two methods work differently. CreateCoreWebView2Controller returns at once and delivers the
// controller to its handler later, so its own result tells just whether the request was accepted.
// CreateWebResourceResponse fills in `response` before it returns, with the body read from a
// stream and the headers given as one text with a line for each.
TEXMINT_WEBVIEW2_INTERFACE("b96d755e-0319-4e92-a296-23436f46a1fc", ICoreWebView2Environment)
    : public IUnknown {
  public:
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream * content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
        ICoreWebView2WebResourceResponse** response) = 0;
};
