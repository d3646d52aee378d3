// The page's calls through window.__TEXMINT__.invoke: each message names a command and
// carries one JSON object of arguments. The program's own commands go to the dispatcher
// (scan_paths right here, the other two on the background pool), shell operations
// ("facility|operation") pass the permission check of window "main" first, and any other
// name is answered with an error naming it. Every call is answered exactly once.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/window/asset_scope.h"
#include "app/window/context.h"
#include "app/window/shell.h"
#include "platform/result.h"

namespace texmint::app {

using Answer = Result<nlohmann::ordered_json>;
// Receives the call's answer; called exactly once, on the main thread.
using Reply = std::function<void(Answer)>;

// The text sent back to the page: {"ok": result} or {"error": "message"}. Text that is
// not valid UTF-8 is carried with U+FFFD in its place.
std::string encode_answer(const Answer& answer);

class Bridge {
  public:
    // `shell`, `scope` and `context` must outlive the bridge.
    Bridge(Shell& shell, AssetScope& scope, const AppContext& context);

    // Handles one message, the JSON text {"cmd": name, "args": {...}}.
    void handle(std::string_view message, Reply reply);

  private:
    void run_program_command(const std::string& name, nlohmann::json args, Reply reply);
    void run_shell_operation(const std::string& name, const nlohmann::json& args, Reply reply);
    void open_chooser(const nlohmann::json& args, Reply reply);
    void save_chooser(const nlohmann::json& args, Reply reply);
    void show_message(const nlohmann::json& args, Reply reply);

    Shell& shell_;
    AssetScope& scope_;
    const AppContext& context_;
};

// Answers a read-only window query ("window|inner_size", ...) from the window's state;
// nothing when `operation` is not one.
std::optional<nlohmann::ordered_json> window_query(std::string_view operation,
                                                   const WindowState& state);

// Answers an application identity query ("app|version", ...); nothing when not one.
std::optional<nlohmann::ordered_json> identity_query(std::string_view operation,
                                                     const AppIdentity& identity);

}  // namespace texmint::app
