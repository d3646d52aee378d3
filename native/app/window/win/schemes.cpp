/*
 * Answers the web view's requests for the page and asset schemes. serve_schemes installs a filter
 * for each scheme and one handler for both; the handler passes the address to answer_request, and
 * respond turns the resulting SchemeResponse into a WebView2 response with a stream as its body.
 * It all happens inside the event callback, without a deferral.
 */
#include "app/window/win/schemes.h"

#include <shlwapi.h>

#include <string>

#include "app/window/scheme_response.h"
#include "app/window/webview_wiring.h"
#include "platform/utf16_win.h"

namespace texmint::app {
namespace {

// The body of `answer` as a stream: its bytes, or its file opened for reading.
ComPtr<IStream> body_of(const SchemeResponse& answer) {
    ComPtr<IStream> stream;
    // An empty file path marks an answer that carries its body in bytes.
    if (answer.file.empty()) {
        stream =
            ComPtr<IStream>(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.bytes.data()),
                                              static_cast<UINT>(answer.bytes.size())));
    } else {
        // Writers are kept out while the stream is open, and a missing file is not created. On
        // failure the stream stays null, which respond checks for.
        SHCreateStreamOnFileEx(answer.file.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                               FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.put());
    }
    return stream;
}

// "Name: value" lines, as CreateWebResourceResponse takes them.
std::wstring header_lines(const SchemeResponse& answer) {
    std::wstring lines;
    for (const ResponseHeader& header : answer.headers) {
        // The separator goes between lines only: two headers give "A: 1\r\nB: 2", with no line
        // break at the end.
        if (!lines.empty()) lines += L"\r\n";
        lines +=
            platform::utf8_to_utf16(header.name) + L": " + platform::utf8_to_utf16(header.value);
    }
    return lines;
}

HRESULT respond(ICoreWebView2Environment* environment,
                ICoreWebView2WebResourceRequestedEventArgs* args, SchemeResponse answer) {
    ComPtr<IStream> body = body_of(answer);
    if (!body) {
        // The file went away between the scope's decision and opening it.
        answer.status = 404;
        answer.reason = "Not Found";
        // Clearing the path makes the second body_of call take the bytes instead of trying the
        // file again.
        answer.file.clear();
        answer.bytes = "Not Found";
        body = body_of(answer);
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT created = environment->CreateWebResourceResponse(
        body.get(), answer.status, platform::utf8_to_utf16(answer.reason).c_str(),
        header_lines(answer).c_str(), response.put());
    if (FAILED(created)) return created;
    return args->put_Response(response.get());
}

}  // namespace

HRESULT serve_schemes(ICoreWebView2* view, ICoreWebView2Environment* environment,
                      const AppContext& context, const AssetScope& scope) {
    for (const auto scheme : {context.security.page_scheme, context.security.asset_scheme}) {
        const std::wstring filter = platform::utf8_to_utf16(scheme) + L"://*";
        const HRESULT added = view->AddWebResourceRequestedFilter(
            filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        if (FAILED(added)) return added;
    }
    // The handler captures this counted pointer and so keeps the environment alive as long as
    // itself; context and scope are captured by reference only.
    auto shared_environment = ComPtr<ICoreWebView2Environment>::share(environment);
    auto handler = make_callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                 ICoreWebView2WebResourceRequestedEventArgs*>(
        [&context, &scope, shared_environment](ICoreWebView2*,
                                               ICoreWebView2WebResourceRequestedEventArgs* args) {
            ComPtr<ICoreWebView2WebResourceRequest> request;
            CoTaskString uri;
            // The order matters: request is still null unless get_Request has succeeded.
            if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(uri.put()))) {
                return E_FAIL;
            }
            return respond(shared_environment.get(), args,
                           answer_request(context, scope, uri.utf8()));
        });
    // The token is needed only to remove the handler, which stays for the life of the view.
    EventRegistrationToken token{};
    return view->add_WebResourceRequested(handler.get(), &token);
}

}  // namespace texmint::app
