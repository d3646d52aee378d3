#include "app/window/bridge.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "app/window/admission.h"
#include "app/window/broad_scan.h"
#include "app/window/call_limits.h"
#include "app/window/dialog_requests.h"
#include "app/window/permissions.h"
#include "commands/dispatcher.h"
#include "commands/write_records.h"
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
template <class Run>
auto guarded(const std::string& name, Run run) -> decltype(run()) {
    try {
        return run();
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

// The progress event each command emits while it runs.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kProgressEvents{{
    {"convert_textures", "convert-progress"},
    {"fit_dictionary", "fit-progress"},
}};

std::optional<std::string_view> progress_event_of(std::string_view name) {
    for (const auto& [command, event] : kProgressEvents) {
        if (command == name) return event;
    }
    return std::nullopt;
}

// inspect_textures and read_dictionaries in the window read only the files in the scope: the
// paths sent, and which of them are inside.
struct Inspection {
    std::string command;
    std::vector<std::string> sent;
    std::vector<bool> inside;
};

// Leaves only the paths inside the scope in `args`; nothing when the call is not
// inspect_textures or its paths are malformed (the command then says what is wrong).
std::optional<Inspection> narrow_inspection(const AssetScope& scope, const std::string& name,
                                            json& args) {
    if (name != "inspect_textures" && name != "read_dictionaries") return std::nullopt;
    const auto paths = args.find("paths");
    if (paths == args.end() || !paths->is_array()) return std::nullopt;
    Inspection inspection;
    inspection.command = name;
    json inside = json::array();
    for (const json& path : *paths) {
        if (!path.is_string()) return std::nullopt;
        inspection.sent.push_back(path.get<std::string>());
        inspection.inside.push_back(
            scope.may_read(platform::path_from_text(path.get<std::string>())));
        if (inspection.inside.back()) inside.push_back(path);
    }
    *paths = std::move(inside);
    return inspection;
}

// The answer for every path sent: the records of those inspected, and a missing file's null
// facts for those outside the scope.
ordered_json widen_inspection(const Inspection& inspection, const ordered_json& inspected) {
    ordered_json records = ordered_json::array();
    std::size_t next = 0;
    for (std::size_t i = 0; i < inspection.sent.size(); ++i) {
        if (inspection.inside[i] && next < inspected.size()) {
            records.push_back(inspected[next++]);
        } else {
            records.push_back(
                inspection.command == "read_dictionaries"
                    ? commands::dictionary_facts_json(inspection.sent[i],
                                                      make_error("Texture file was not found."),
                                                      std::nullopt)
                    : commands::to_json(InspectedTexture{inspection.sent[i], {}, {}, {}, {}}));
        }
    }
    return records;
}

// Puts the paths outside the scope back into inspect_textures' answer before `reply` gets it.
Reply widening(Inspection inspection, Reply reply) {
    return [inspection = std::move(inspection), reply = std::move(reply)](Answer answer) {
        if (!answer.ok()) return reply(std::move(answer));
        const auto inspected = ordered_json::parse(answer->text, nullptr, false);
        if (!inspected.is_array()) return reply(std::move(answer));
        reply(JsonText(widen_inspection(inspection, inspected)));
    };
}

// What scan_paths answers when the user declined to walk a folder: nothing found, and in the
// detailed form that the walk was cancelled.
ordered_json declined_scan(const json& args) {
    const auto detail = args.find("detail");
    if (detail == args.end() || !detail->is_boolean() || !detail->get<bool>()) {
        return ordered_json::array();
    }
    return ordered_json{{"textures", ordered_json::array()},
                        {"dictionaries", ordered_json::array()},
                        {"problems", ordered_json::array()},
                        {"cancelled", true}};
}

}  // namespace

JsonText::JsonText(const ordered_json& value)
    : text(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace)) {}

JsonText JsonText::raw(std::string text) {
    JsonText json;
    json.text = std::move(text);
    return json;
}

std::string encode_answer(const Answer& answer) {
    if (answer.ok()) return "{\"ok\":" + answer.value().text + "}";
    ordered_json envelope;
    envelope["error"] = answer.error();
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

Bridge::Bridge(Shell& shell, AssetScope& scope, const AppContext& context,
               platform::SystemFolders system_folders)
    : shell_(shell), scope_(scope), context_(context), system_folders_(std::move(system_folders)) {}

void Bridge::handle(std::string_view message, Reply reply) {
    // Bounded before it is parsed: a call nested deep enough exhausts any stack.
    if (Status within = check_call_limits(message); !within) return reply(within.failure());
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

void Bridge::release_on_main(std::shared_ptr<Reply> pending) {
    // A reply is only ever released on the main loop; the window is gone, so it is not called.
    shell_.post_to_main([pending = std::move(pending)] {});
}

void Bridge::shut_down(std::chrono::milliseconds limit) {
    // Work that has not started yet does not start now.
    closing_.store(true);
    commands::Conversions* const running[] = {&scans_, &conversions_, &fits_, &renderings_};
    for (commands::Conversions* kind : running) kind->close();
    // One deadline for all of them: each waits for what is left of it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (commands::Conversions* kind : running) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        kind->wait_idle(std::max(left, std::chrono::milliseconds(0)));
    }
}

commands::CommandContext Bridge::context_for(const std::string& name) {
    commands::CommandContext context;
    context.conversions = &conversions_;
    context.scans = &scans_;
    context.fits = &fits_;
    context.renderings = &renderings_;
    if (name == "scan_paths") {
        context.on_scan_progress = [this](const ordered_json& counts) {
            shell_.post_to_main([this, counts] { shell_.emit("scan-progress", json(counts)); });
        };
        return context;
    }
    const auto event_name = progress_event_of(name);
    if (!event_name) return context;
    context.on_progress = [this, event_name = std::string(*event_name)](const ordered_json& event) {
        shell_.post_to_main([this, event_name, event] {
            // A result of this run may be rendered and its folder opened.
            if (event.contains("output") && event["output"].is_string()) {
                scope_.admit_output(platform::path_from_text(event["output"].get<std::string>()));
            }
            shell_.emit(event_name, json(event));
        });
    };
    return context;
}

void Bridge::run_program_command(const std::string& name, json args, Reply reply) {
    // In the window the page reaches only what the user gave it, and this run's results.
    const CommandAdmission* admission = find_admission(name);
    if (admission == nullptr) {
        return reply(make_error("The command " + name + " is not available in the window."));
    }
    if (Status admitted = admit_call(scope_, *admission, args); !admitted) {
        return reply(admitted.failure());
    }
    if (name == "scan_paths") {
        if (auto question = question_before_scan(args, system_folders_)) {
            return shell_.confirm(*question, [this, name, args = std::move(args),
                                              reply = std::move(reply)](bool accepted) mutable {
                if (!accepted) return reply(JsonText(declined_scan(args)));
                run_admitted(name, std::move(args), std::move(reply));
            });
        }
    }
    run_admitted(name, std::move(args), std::move(reply));
}

void Bridge::run_admitted(const std::string& name, json args, Reply reply) {
    if (auto inspection = narrow_inspection(scope_, name, args)) {
        reply = widening(std::move(*inspection), std::move(reply));
    }
    // A walk may take long (a big folder on a slow disk): in the window it runs in the
    // background like the other long commands, so that the window stays responsive.
    const bool walk = name == "scan_paths";
    if (!walk && commands::command_kind(name) == commands::CommandKind::kMainThread) {
        auto text = guarded(
            name, [&] { return commands::run_command_text(name, args, context_for(name)); });
        if (!text) return reply(text.failure());
        return reply(JsonText::raw(std::move(*text)));
    }
    // The reply is handed back to the main loop with the answer, so that it is only ever
    // called and released there.
    auto pending = std::make_shared<Reply>(std::move(reply));
    if (walk) {
        shell_.run_in_background(
            [this, name, args = std::move(args), pending, context = context_for(name)]() mutable {
                if (closing_.load()) return release_on_main(std::move(pending));
                auto answer = std::make_shared<Result<std::string>>(
                    guarded(name, [&] { return commands::run_command_text(name, args, context); }));
                shell_.post_to_main([pending = std::move(pending), answer] {
                    if (!answer->ok()) return (*pending)(answer->failure());
                    (*pending)(JsonText::raw(std::move(**answer)));
                });
            });
        return;
    }
    shell_.run_in_background(
        [this, name, args = std::move(args), pending, context = context_for(name)]() mutable {
            if (closing_.load()) return release_on_main(std::move(pending));
            auto answer = std::make_shared<Result<ordered_json>>(
                guarded(name, [&] { return commands::run_command(name, args, context); }));
            shell_.post_to_main([this, pending = std::move(pending), answer] {
                if (answer->ok() && (*answer)->is_object() && (*answer)->contains("outputs")) {
                    for (const auto& output : (**answer)["outputs"]) {
                        scope_.admit_output(
                            platform::path_from_text(output["output"].get<std::string>()));
                    }
                }
                // A fitted dictionary of this run may be read and rendered.
                if (answer->ok() && (*answer)->is_object() &&
                    (*answer)->contains("graphicsAfter") && (**answer)["output"].is_string()) {
                    scope_.admit_output(
                        platform::path_from_text((**answer)["output"].get<std::string>()));
                }
                if (!answer->ok()) return (*pending)(answer->failure());
                (*pending)(JsonText(**answer));
            });
        });
}

void Bridge::open_folder(const json& args, Reply reply) {
    const auto path = args.find("path");
    if (path == args.end() || !path->is_string()) {
        return reply(make_error("shell|open_folder: argument path must be a string"));
    }
    const std::filesystem::path folder =
        scope_.folder_to_open(platform::path_from_text(path->get<std::string>()));
    if (folder.empty()) {
        return reply(
            make_error("This folder cannot be opened from the window: only the folders of "
                       "the textures you added and of their results can."));
    }
    if (Status opened = shell_.open_folder(folder); !opened) {
        return reply(make_error("Could not open the folder: " + opened.error()));
    }
    reply(JsonText(ordered_json(nullptr)));
}

void Bridge::run_shell_operation(const std::string& name, const json& args, Reply reply) {
    if (auto allowed = check_permission(name); !allowed) return reply(allowed.failure());
    if (name == "dialog|open") return open_chooser(args, std::move(reply));
    if (name == "dialog|save") return save_chooser(args, std::move(reply));
    if (name == "dialog|message") return show_message(args, std::move(reply));
    if (name == "shell|open_folder") return open_folder(args, std::move(reply));
    if (name == "window|toggle_maximize") {
        shell_.toggle_maximize();
        return reply(JsonText(ordered_json(nullptr)));
    }
    if (auto value = window_query(name, shell_.window_state())) return reply(JsonText(*value));
    if (auto value = identity_query(name, context_.identity)) return reply(JsonText(*value));
    reply(make_error(commands::unknown_command_error(name)));
}

void Bridge::open_chooser(const json& args, Reply reply) {
    auto request = read_open_request(args);
    if (!request) return reply(request.failure());
    const bool multiple = request->multiple;
    const bool folders = request->directory;
    shell_.choose(*request, [this, multiple, folders,
                             reply = std::move(reply)](std::vector<std::filesystem::path> paths) {
        // What the user picks becomes readable by the page, images below it included; a
        // folder picked in a folder chooser may also receive results.
        for (const auto& path : paths) {
            scope_.admit(path);
            if (folders) scope_.admit_output_folder(path);
        }
        reply(JsonText(chosen_paths(paths, multiple)));
    });
}

void Bridge::save_chooser(const json& args, Reply reply) {
    auto request = read_save_request(args);
    if (!request) return reply(request.failure());
    shell_.choose(*request, [reply = std::move(reply)](std::vector<std::filesystem::path> paths) {
        reply(JsonText(chosen_paths(paths, false)));
    });
}

void Bridge::show_message(const json& args, Reply reply) {
    auto request = read_message_request(args);
    if (!request) return reply(request.failure());
    shell_.show_message(request->title, request->message,
                        [reply = std::move(reply)] { reply(JsonText(ordered_json(nullptr))); });
}

}  // namespace texmint::app
