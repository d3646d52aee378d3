#include "app/window/gtk_schemes.h"

#include <libsoup/soup.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/window/assets.h"
#include "app/window/gtk_util.h"
#include "app/window/percent.h"

namespace texmint::app {
namespace {

struct SchemeData {
    const AppContext* context;
    const AssetScope* scope;
};

// How long the view may keep an answer: files below the preview folder never change under
// their name (it holds a hash of the source's size and write time); everything else is read anew.
constexpr const char* kKeep = "max-age=31536000, immutable";
constexpr const char* kNoStore = "no-store";

// Sends `body` (taking it) with the status and content type, and the CORS header that
// lets the page's origin read it.
void respond(WebKitURISchemeRequest* request, const SchemeData& data, int status,
             const char* reason, GInputStream* body, gint64 length, std::string_view type,
             const char* cache = kNoStore) {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
    webkit_uri_scheme_response_set_status(response, status, reason);
    webkit_uri_scheme_response_set_content_type(response, std::string(type).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const std::string origin(data.context->security.page_origin);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    soup_message_headers_append(headers, "Content-Type", std::string(type).c_str());
    soup_message_headers_append(headers, "Cache-Control", cache);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

void respond_text(WebKitURISchemeRequest* request, const SchemeData& data, int status,
                  const char* reason) {
    GBytes* bytes = g_bytes_new(reason, std::string_view(reason).size());
    GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    respond(request, data, status, reason, body, std::string_view(reason).size(), "text/plain");
}

void serve_page(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& data = *static_cast<const SchemeData*>(user_data);
    const std::string prefix = std::string(data.context->security.page_origin) + "/";
    if (!starts_with(webkit_uri_scheme_request_get_uri(request), prefix)) {
        return respond_text(request, data, 404, "Not Found");
    }
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    const auto path = percent_decode(raw_path != nullptr ? raw_path : "");
    if (!path) return respond_text(request, data, 404, "Not Found");
    auto asset = serve_asset(data.context->assets, *path);
    if (!asset) return respond_text(request, data, 404, "Not Found");
    auto* text = new std::string(std::move(asset->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
        text);
    GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);
    respond(request, data, 200, "OK", body, length, asset->content_type);
}

void serve_local_file(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& data = *static_cast<const SchemeData*>(user_data);
    if (!starts_with(webkit_uri_scheme_request_get_uri(request),
                     data.context->security.asset_prefix)) {
        return respond_text(request, data, 403, "Forbidden");
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    const ScopeAnswer answer = data.scope->decide(path != nullptr ? path : "");
    if (answer.decision == ScopeDecision::kMissing) {
        return respond_text(request, data, 404, "Not Found");
    }
    if (answer.decision == ScopeDecision::kRefused) {
        return respond_text(request, data, 403, "Forbidden");
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(answer.file, error);
    GObjectPtr<GFile> file(g_file_new_for_path(answer.file.c_str()));
    GFileInputStream* stream = error ? nullptr : g_file_read(file.get(), nullptr, nullptr);
    if (stream == nullptr) return respond_text(request, data, 404, "Not Found");
    respond(request, data, 200, "OK", G_INPUT_STREAM(stream), static_cast<gint64>(size),
            content_type_for(answer.file.filename().string()),
            answer.from_previews ? kKeep : kNoStore);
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
