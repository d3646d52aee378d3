// The page's calls through window.__TEXMINT__.invoke: each message names a command and
// carries one JSON object of arguments. The program's own commands pass the admission check
// and go to the dispatcher (walks and the long commands on the background pool, the short
// ones right here), shell operations
// ("facility|operation") pass the permission check of window "main" first, and any other
// name is answered with an error naming it. Every call is answered exactly once.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/window/asset_scope.h"
#include "app/window/context.h"
#include "app/window/shell.h"
#include "commands/conversions.h"
#include "commands/dispatcher.h"
#include "platform/broad_folders.h"
#include "platform/result.h"

namespace texmint::app {

// A result as the JSON text that goes to the page (text that is not valid UTF-8 is carried
// with U+FFFD in its place).
struct JsonText {
    std::string text;

    explicit JsonText(const nlohmann::ordered_json& value);
    static JsonText raw(std::string text);

  private:
    JsonText() = default;
};

using Answer = Result<JsonText>;
// Receives the call's answer; called exactly once, on the main thread.
using Reply = std::function<void(Answer)>;

// The text sent back to the page: {"ok": result} or {"error": "message"}.
std::string encode_answer(const Answer& answer);

class Bridge {
  public:
    // `shell`, `scope` and `context` must outlive the bridge. `system_folders` are the
    // folders whose walk the user is asked to confirm first.
    Bridge(Shell& shell, AssetScope& scope, const AppContext& context,
           platform::SystemFolders system_folders = platform::system_folders());

    // Handles one message, the JSON text {"cmd": name, "args": {...}}.
    void handle(std::string_view message, Reply reply);

    // The window is closing: running walks, conversions, fits and renderings are cancelled
    // (their engines ended, their work folders removed), waiting for them at most `limit`.
    void shut_down(std::chrono::milliseconds limit);

  private:
    void run_program_command(const std::string& name, nlohmann::json args, Reply reply);
    void run_admitted(const std::string& name, nlohmann::json args, Reply reply);
    void release_on_main(std::shared_ptr<Reply> pending);
    void open_folder(const nlohmann::json& args, Reply reply);
    commands::CommandContext context_for(const std::string& name);
    void run_shell_operation(const std::string& name, const nlohmann::json& args, Reply reply);
    void open_chooser(const nlohmann::json& args, Reply reply);
    void save_chooser(const nlohmann::json& args, Reply reply);
    void show_message(const nlohmann::json& args, Reply reply);

    Shell& shell_;
    AssetScope& scope_;
    const AppContext& context_;
    platform::SystemFolders system_folders_;
    std::atomic<bool> closing_{false};
    commands::Conversions conversions_;
    commands::Conversions scans_;       // the walks under way, for cancel_scan
    commands::Conversions fits_;        // the dictionaries being fitted, for cancel_fit
    commands::Conversions renderings_;  // previews, thumbnails and comparisons under way
};

// Answers a read-only window query ("window|inner_size", ...) from the window's state;
// nothing when `operation` is not one.
std::optional<nlohmann::ordered_json> window_query(std::string_view operation,
                                                   const WindowState& state);

// Answers an application identity query ("app|version", ...); nothing when not one.
std::optional<nlohmann::ordered_json> identity_query(std::string_view operation,
                                                     const AppIdentity& identity);

}  // namespace texmint::app
