// What the WebView2 backend does with the web view's events, as plain functions of text
// so that it is tested without a web view: the page's calls arrive as web messages and
// are answered with posted JSON messages, requests on the two schemes are answered from
// the embedded page and the asset scope, and navigations away from the page are refused.
//
// The page's side of this transport is in bridge_script.cpp: a call is the JSON text
// {"id": n, "cmd": name, "args": {...}}; its answer comes back as the JSON message
// {"id": n, "answer": "<the text of encode_answer>"}; an event as
// {"event": name, "payload": {...}}.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/window/asset_scope.h"
#include "app/window/bridge.h"
#include "app/window/context.h"
#include "app/window/scheme_response.h"

namespace texmint::app {

// The id of a call message, or nothing when the text is not a call the page could await.
std::optional<std::int64_t> call_id(std::string_view text);

// The message that answers call `id`.
std::string reply_message(std::int64_t id, const Answer& answer);

// The message that delivers `event` with `payload` to the page's listeners.
std::string event_message(std::string_view event, const nlohmann::json& payload);

// True when the web view may show `uri`: only the program's own page.
bool may_navigate(std::string_view uri, const SecuritySettings& security);

// The answer to a request on either scheme (the web view asks only for those two).
SchemeResponse answer_request(const AppContext& context, const AssetScope& scope,
                              std::string_view uri);

// Carries the page's calls to the bridge and the answers back. `post` sends one JSON
// message to the page and is called on the main thread only.
class PageChannel {
  public:
    PageChannel(const AppContext& context, Bridge& bridge, std::function<void(std::string)> post);

    // A web message from the document at `source`. A call from any other document than
    // the program's page is answered with an error and not run; a message that is not a
    // call is ignored, as there is nobody to answer.
    void receive(std::string_view source, std::string_view text);

    // Sends an event to the page's listeners.
    void emit(std::string_view event, const nlohmann::json& payload) const;

  private:
    const AppContext& context_;
    Bridge& bridge_;
    std::function<void(std::string)> post_;
};

}  // namespace texmint::app
