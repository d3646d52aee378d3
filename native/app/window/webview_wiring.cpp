#include "app/window/webview_wiring.h"

#include <utility>

#include "app/window/call_limits.h"

namespace texmint::app {
namespace {

using nlohmann::json;

std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool from_page(std::string_view source, const SecuritySettings& security) {
    return source.starts_with(std::string(security.page_origin) + "/");
}

// The id of a call too large or too deep to parse, when the page's script put it first
// ({"id":12,...}, as it does), so that the refusal still reaches that call.
std::optional<std::int64_t> leading_id(std::string_view text) {
    constexpr std::string_view kStart = "{\"id\":";
    if (!text.starts_with(kStart)) return std::nullopt;
    std::int64_t id = 0;
    std::size_t at = kStart.size();
    const std::size_t first = at;
    while (at < text.size() && at - first < 15 && text[at] >= '0' && text[at] <= '9') {
        id = id * 10 + (text[at++] - '0');
    }
    if (at == first || at == text.size() || (text[at] != ',' && text[at] != '}')) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

std::optional<std::int64_t> call_id(std::string_view text) {
    if (!check_call_limits(text)) return leading_id(text);
    const json call = json::parse(text, nullptr, false);
    if (call.is_discarded() || !call.is_object()) return std::nullopt;
    const auto id = call.find("id");
    if (id == call.end() || !id->is_number_integer()) return std::nullopt;
    return id->get<std::int64_t>();
}

std::string reply_message(std::int64_t id, const Answer& answer) {
    return dump(json{{"id", id}, {"answer", encode_answer(answer)}});
}

std::string event_message(std::string_view event, const json& payload) {
    return dump(json{{"event", std::string(event)}, {"payload", payload}});
}

bool may_navigate(std::string_view uri, const SecuritySettings& security) {
    return from_page(uri, security);
}

SchemeResponse answer_request(const AppContext& context, const AssetScope& scope,
                              std::string_view uri) {
    const std::string page_scheme = std::string(context.security.page_scheme) + ":";
    if (uri.starts_with(page_scheme)) return answer_page_request(context, uri);
    return answer_asset_request(context, scope, uri);
}

PageChannel::PageChannel(const AppContext& context, Bridge& bridge,
                         std::function<void(std::string)> post)
    : context_(context), bridge_(bridge), post_(std::move(post)) {}

void PageChannel::receive(std::string_view source, std::string_view text) {
    const auto id = call_id(text);
    if (!id) return;
    if (!from_page(source, context_.security)) {
        return post_(reply_message(*id, make_error("This page may not call the program.")));
    }
    // The bridge ignores the id; the reply carries it back.
    bridge_.handle(text,
                   [post = post_, id = *id](Answer answer) { post(reply_message(id, answer)); });
}

void PageChannel::emit(std::string_view event, const json& payload) const {
    post_(event_message(event, payload));
}

}  // namespace texmint::app
