#include "app/window/bridge.h"

#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "app/window/dialog_requests.h"
#include "app/window/permissions.h"
#include "commands/dispatcher.h"
#include "platform/text.h"

namespace texmint::app {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

using WindowField = ordered_json (*)(const WindowState&);

ordered_json size_of(int width, int height) {
    return {{"width", width}, {"height", height}};
}
ordered_json position_of(int x, int y) {
    return {{"x", x}, {"y", y}};
}

constexpr std::array<std::pair<std::string_view, WindowField>, 17> kWindowQueries{{
    {"window|inner_size",
     [](const WindowState& s) { return size_of(s.inner_width, s.inner_height); }},
    {"window|outer_size",
     [](const WindowState& s) { return size_of(s.outer_width, s.outer_height); }},
    {"window|inner_position",
     [](const WindowState& s) { return position_of(s.inner_x, s.inner_y); }},
    {"window|outer_position",
     [](const WindowState& s) { return position_of(s.outer_x, s.outer_y); }},
    {"window|scale_factor", [](const WindowState& s) { return ordered_json(s.scale_factor); }},
    {"window|title", [](const WindowState& s) { return ordered_json(s.title); }},
    {"window|is_maximized", [](const WindowState& s) { return ordered_json(s.maximized); }},
    {"window|is_minimized", [](const WindowState& s) { return ordered_json(s.minimized); }},
    {"window|is_fullscreen", [](const WindowState& s) { return ordered_json(s.fullscreen); }},
    {"window|is_focused", [](const WindowState& s) { return ordered_json(s.focused); }},
    {"window|is_visible", [](const WindowState& s) { return ordered_json(s.visible); }},
    {"window|is_decorated", [](const WindowState& s) { return ordered_json(s.decorated); }},
    {"window|is_resizable", [](const WindowState& s) { return ordered_json(s.resizable); }},
    {"window|is_maximizable", [](const WindowState& s) { return ordered_json(s.resizable); }},
    {"window|is_minimizable", [](const WindowState&) { return ordered_json(true); }},
    {"window|is_closable", [](const WindowState&) { return ordered_json(true); }},
    {"window|is_always_on_top", [](const WindowState& s) { return ordered_json(s.always_on_top); }},
}};

using IdentityField = std::string_view AppIdentity::*;

constexpr std::array<std::pair<std::string_view, IdentityField>, 5> kIdentityQueries{{
    {"app|name", &AppIdentity::product_name},
    {"app|version", &AppIdentity::version},
    {"app|identifier", &AppIdentity::identifier},
    {"app|authors", &AppIdentity::authors},
    {"app|description", &AppIdentity::description},
}};

Answer malformed_call() {
    return make_error("The program received a call it cannot read.");
}

// Runs a dispatcher command, turning an escaping exception into the call's error.
Answer run_guarded(const std::string& name, const json& args) {
    try {
        return commands::run_command(name, args);
    } catch (const std::exception& error) {
        return make_error("The command " + name + " failed: " + error.what());
    }
}

ordered_json chosen_paths(const std::vector<std::filesystem::path>& paths, bool multiple) {
    if (paths.empty()) return nullptr;
    if (!multiple) return platform::path_text_lossy(paths.front());
    ordered_json list = ordered_json::array();
    for (const auto& path : paths) list.push_back(platform::path_text_lossy(path));
    return list;
}

}  // namespace

std::string encode_answer(const Answer& answer) {
    ordered_json envelope;
    if (answer.ok()) {
        envelope["ok"] = answer.value();
    } else {
        envelope["error"] = answer.error();
    }
    return envelope.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<ordered_json> window_query(std::string_view operation, const WindowState& state) {
    for (const auto& [name, field] : kWindowQueries) {
        if (name == operation) return field(state);
    }
    return std::nullopt;
}

std::optional<ordered_json> identity_query(std::string_view operation,
                                           const AppIdentity& identity) {
    for (const auto& [name, field] : kIdentityQueries) {
        if (name == operation) return ordered_json(std::string(identity.*field));
    }
    return std::nullopt;
}

Bridge::Bridge(Shell& shell, AssetScope& scope, const AppContext& context)
    : shell_(shell), scope_(scope), context_(context) {}

void Bridge::handle(std::string_view message, Reply reply) {
    const json call = json::parse(message, nullptr, false);
    if (call.is_discarded() || !call.is_object() || !call.contains("cmd") ||
        !call["cmd"].is_string()) {
        return reply(malformed_call());
    }
    const std::string name = call["cmd"].get<std::string>();
    json args = call.contains("args") ? call["args"] : json::object();
    if (args.is_null()) args = json::object();
    if (!args.is_object()) {
        return reply(
            make_error("The call " + name + " must carry its arguments as one JSON object."));
    }
    if (commands::command_kind(name) != commands::CommandKind::kUnknown) {
        return run_program_command(name, std::move(args), std::move(reply));
    }
    if (is_shell_operation(name)) return run_shell_operation(name, args, std::move(reply));
    reply(make_error(commands::unknown_command_error(name)));
}

void Bridge::run_program_command(const std::string& name, json args, Reply reply) {
    if (commands::command_kind(name) == commands::CommandKind::kMainThread) {
        return reply(run_guarded(name, args));
    }
    // The reply is handed back to the main loop with the answer, so that it is only ever
    // called and released there.
    auto pending = std::make_shared<Reply>(std::move(reply));
    shell_.run_in_background([this, name, args = std::move(args), pending]() mutable {
        auto answer = std::make_shared<Answer>(run_guarded(name, args));
        shell_.post_to_main(
            [pending = std::move(pending), answer] { (*pending)(std::move(*answer)); });
    });
}

void Bridge::run_shell_operation(const std::string& name, const json& args, Reply reply) {
    if (auto allowed = check_permission(name); !allowed) return reply(Error{allowed.error()});
    if (name == "dialog|open") return open_chooser(args, std::move(reply));
    if (name == "dialog|save") return save_chooser(args, std::move(reply));
    if (name == "dialog|message") return show_message(args, std::move(reply));
    if (name == "window|toggle_maximize") {
        shell_.toggle_maximize();
        return reply(ordered_json(nullptr));
    }
    if (auto value = window_query(name, shell_.window_state())) return reply(std::move(*value));
    if (auto value = identity_query(name, context_.identity)) return reply(std::move(*value));
    reply(make_error(commands::unknown_command_error(name)));
}

void Bridge::open_chooser(const json& args, Reply reply) {
    auto request = read_open_request(args);
    if (!request) return reply(Error{request.error()});
    const bool multiple = request->multiple;
    shell_.choose(*request, [this, multiple,
                             reply = std::move(reply)](std::vector<std::filesystem::path> paths) {
        // What the user picks becomes readable by the page, images below it included.
        for (const auto& path : paths) scope_.admit(path);
        reply(chosen_paths(paths, multiple));
    });
}

void Bridge::save_chooser(const json& args, Reply reply) {
    auto request = read_save_request(args);
    if (!request) return reply(Error{request.error()});
    shell_.choose(*request, [reply = std::move(reply)](std::vector<std::filesystem::path> paths) {
        reply(chosen_paths(paths, false));
    });
}

void Bridge::show_message(const json& args, Reply reply) {
    auto request = read_message_request(args);
    if (!request) return reply(Error{request.error()});
    shell_.show_message(request->title, request->message,
                        [reply = std::move(reply)] { reply(ordered_json(nullptr)); });
}

}  // namespace texmint::app
