#include "app/window/scheme_response.h"

#include <utility>

#include "app/window/assets.h"
#include "app/window/percent.h"
#include "platform/text.h"

namespace texmint::app {
namespace {

constexpr std::string_view kNoStore = "no-store";
constexpr std::string_view kForever = "max-age=31536000, immutable";

SchemeResponse respond(const AppContext& context, int status, std::string_view reason,
                       std::string_view type, std::string_view caching) {
    SchemeResponse response;
    response.status = status;
    response.reason = reason;
    response.content_type = std::string(type);
    response.headers = {
        {"Access-Control-Allow-Origin", std::string(context.security.page_origin)},
        {"Content-Type", std::string(type)},
        {"Cache-Control", std::string(caching)},
    };
    return response;
}

SchemeResponse refuse(const AppContext& context, int status, std::string_view reason) {
    SchemeResponse response = respond(context, status, reason, "text/plain", kNoStore);
    response.bytes = std::string(reason);
    return response;
}

}  // namespace

std::optional<std::string> request_path(std::string_view uri, std::string_view prefix) {
    if (!uri.starts_with(prefix)) return std::nullopt;
    std::string_view rest = uri.substr(prefix.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path(1, '/');
    path.append(rest);
    return path;
}

SchemeResponse answer_page_request(const AppContext& context, std::string_view uri) {
    const auto raw = request_path(uri, std::string(context.security.page_origin) + "/");
    const auto path = raw ? percent_decode(*raw) : std::nullopt;
    if (!path) return refuse(context, 404, "Not Found");
    auto asset = serve_asset(context.assets, *path);
    if (!asset) return refuse(context, 404, "Not Found");
    SchemeResponse response = respond(context, 200, "OK", asset->content_type, kNoStore);
    response.bytes = std::move(asset->bytes);
    return response;
}

SchemeResponse answer_asset_request(const AppContext& context, const AssetScope& scope,
                                    std::string_view uri) {
    const auto path = request_path(uri, context.security.asset_prefix);
    if (!path) return refuse(context, 403, "Forbidden");
    const ScopeAnswer answer = scope.decide(*path);
    if (answer.decision == ScopeDecision::kMissing) return refuse(context, 404, "Not Found");
    if (answer.decision == ScopeDecision::kRefused) return refuse(context, 403, "Forbidden");
    // A rendering never changes under its name (its folder is named by the source's path, size
    // and write time); the user's own files may change at any time.
    const auto caching = answer.from_previews ? kForever : kNoStore;
    SchemeResponse response =
        respond(context, 200, "OK",
                content_type_for(platform::path_text_lossy(answer.file.filename())), caching);
    response.file = answer.file;
    return response;
}

}  // namespace texmint::app
