// How the page's two schemes answer a request, whichever web view asks: texmint://app/
// serves the embedded page, asset://localhost/ the local images within the asset scope.
// A backend only turns the answer into its toolkit's response.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/asset_scope.h"
#include "app/window/context.h"

namespace texmint::app {

struct ResponseHeader {
    std::string name;
    std::string value;
};

struct SchemeResponse {
    int status = 200;
    std::string_view reason = "OK";  // "OK", "Forbidden", "Not Found"
    std::string content_type;
    // Every header to send, Content-Type among them: the page's origin may read the
    // body (CORS), and how long it may be cached.
    std::vector<ResponseHeader> headers;
    std::string bytes;           // the body, unless `file` is set
    std::filesystem::path file;  // when set, the body is this file's content, streamed
};

// The answer to a request for `uri` on the page's scheme ("texmint://app/js/main.js"):
// the embedded file found for its path, or 404.
SchemeResponse answer_page_request(const AppContext& context, std::string_view uri);

// The answer to a request for `uri` on the asset scheme
// ("asset://localhost/%2Fhome%2Fme%2Fpaint.png"): the file when the scope allows it,
// else 403, or 404 when the file would be in scope but is missing. Renderings below
// the preview folder never change under their name and may be cached for good; the
// user's own files and refusals must not be cached.
SchemeResponse answer_asset_request(const AppContext& context, const AssetScope& scope,
                                    std::string_view uri);

// The path part of `uri` after `prefix` ("texmint://app/"), with a leading "/" and
// without query or fragment, still percent-encoded; nothing when `uri` does not start
// with `prefix`.
std::optional<std::string> request_path(std::string_view uri, std::string_view prefix);

}  // namespace texmint::app
