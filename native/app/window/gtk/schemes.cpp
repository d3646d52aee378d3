#include "app/window/gtk/schemes.h"

#include <libsoup/soup.h>

#include <string>

#include "app/window/gtk/util.h"
#include "app/window/scheme_response.h"

namespace texmint::app {
namespace {

struct SchemeData {
    const AppContext* context;
    const AssetScope* scope;
};

// The body of `answer`: its bytes, or a stream of its file (nothing when the file
// cannot be opened any more). `length` receives the body's size.
GInputStream* body_of(SchemeResponse& answer, gint64& length) {
    if (answer.file.empty()) {
        auto* text = new std::string(std::move(answer.bytes));
        length = static_cast<gint64>(text->size());
        GBytes* bytes = g_bytes_new_with_free_func(
            text->data(), text->size(),
            [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
        return stream;
    }
    GObjectPtr<GFile> file(g_file_new_for_path(answer.file.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    GFileInputStream* stream = info ? g_file_read(file.get(), nullptr, nullptr) : nullptr;
    if (stream == nullptr) return nullptr;
    length = g_file_info_get_size(info.get());
    return G_INPUT_STREAM(stream);
}

// Sends `answer` as the response to `request`.
void finish(WebKitURISchemeRequest* request, SchemeResponse answer) {
    gint64 length = 0;
    GInputStream* body = body_of(answer, length);
    if (body == nullptr) {
        // The file went away between the scope's decision and opening it.
        answer.status = 404;
        answer.reason = "Not Found";
        answer.file.clear();
        answer.bytes = "Not Found";
        body = body_of(answer, length);
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
    const std::string reason(answer.reason);
    webkit_uri_scheme_response_set_status(response, answer.status, reason.c_str());
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const ResponseHeader& header : answer.headers) {
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

void serve_page(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& data = *static_cast<const SchemeData*>(user_data);
    finish(request, answer_page_request(*data.context, webkit_uri_scheme_request_get_uri(request)));
}

void serve_local_file(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& data = *static_cast<const SchemeData*>(user_data);
    finish(request, answer_asset_request(*data.context, *data.scope,
                                         webkit_uri_scheme_request_get_uri(request)));
}

}  // namespace

void register_schemes(WebKitWebContext* web_context, const AppContext& context,
                      const AssetScope& scope) {
    auto* data = new SchemeData{&context, &scope};
    const auto release = [](gpointer owned) { delete static_cast<SchemeData*>(owned); };
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    const std::string page_scheme(context.security.page_scheme);
    const std::string asset_scheme(context.security.asset_scheme);
    for (const std::string& scheme : {page_scheme, asset_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
    webkit_web_context_register_uri_scheme(web_context, page_scheme.c_str(), serve_page, data,
                                           release);
    webkit_web_context_register_uri_scheme(web_context, asset_scheme.c_str(), serve_local_file,
                                           data, nullptr);
}

}  // namespace texmint::app
