#include "app/window/gtk/messages.h"

#include <memory>
#include <string>

#include "app/window/bridge_script.h"
#include "app/window/gtk/util.h"

namespace texmint::app {
namespace {

struct MessageRoute {
    WebKitWebView* view;
    Bridge* bridge;
    std::string page_prefix;  // "texmint://app/"
};

// One pending reply to the page. Answers exactly once: a reply dropped unanswered (its
// dialog destroyed, say) tells the page so rather than leaving its promise pending.
class PageReply {
  public:
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;
    ~PageReply() {
        if (reply_ != nullptr) send(make_error("The program could not answer this call."));
        g_object_unref(context_);
    }

    void send(const Answer& answer) {
        if (reply_ == nullptr) return;
        const std::string text = encode_answer(answer);
        JSCValue* value = jsc_value_new_string(context_, text.c_str());
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply_);
        reply_ = nullptr;
    }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
    const auto& route = *static_cast<MessageRoute*>(user_data);
    auto page_reply = std::make_shared<PageReply>(reply, jsc_value_get_context(value));
    if (!starts_with(webkit_web_view_get_uri(route.view), route.page_prefix)) {
        page_reply->send(make_error("This page may not call the program."));
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        page_reply->send(make_error("The program received a call it cannot read."));
        return TRUE;
    }
    GCharPtr text(jsc_value_to_string(value));
    route.bridge->handle(text.get(), [page_reply](Answer answer) { page_reply->send(answer); });
    return TRUE;
}

}  // namespace

void connect_messages(WebKitUserContentManager* manager, WebKitWebView* view, Bridge& bridge,
                      std::string_view page_origin) {
    auto* route = new MessageRoute{view, &bridge, std::string(page_origin) + "/"};
    const std::string signal =
        "script-message-with-reply-received::" + std::string(kMessageHandler);
    g_signal_connect_data(
        manager, signal.c_str(), G_CALLBACK(on_message), route,
        [](gpointer owned, GClosure*) { delete static_cast<MessageRoute*>(owned); },
        GConnectFlags{});
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, std::string(kMessageHandler).c_str(), nullptr);

    const std::string prefix(route->page_prefix + "*");
    const char* allowed[] = {prefix.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        std::string(bridge_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace texmint::app
