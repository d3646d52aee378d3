// What the bridge needs from the window system, so that the page's calls are routed and
// answered the same way whichever toolkit hosts the web view (GTK and WebKitGTK here).
// Every member is called on the main thread and calls its callbacks there, except
// post_to_main, which any thread may call.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace texmint::app {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot, as the page sends them
};

struct ChooserRequest {
    enum class Kind { kOpen, kSave };
    Kind kind = Kind::kOpen;
    bool multiple = false;
    bool directory = false;
    std::string title;
    std::vector<FileFilter> filters;
    std::string default_path;
};

// A question with two answers, the second always "Cancel".
struct ConfirmRequest {
    std::string title;
    std::string message;
    std::string accept;  // the label of the button that accepts ("Add Folder")
};

// The main window as the page may see it. Sizes and positions in physical pixels.
struct WindowState {
    int inner_width = 0, inner_height = 0;
    int outer_width = 0, outer_height = 0;
    int inner_x = 0, inner_y = 0;
    int outer_x = 0, outer_y = 0;
    double scale_factor = 1.0;
    std::string title;
    bool maximized = false, minimized = false, fullscreen = false, focused = false;
    bool visible = false, decorated = false, resizable = false, always_on_top = false;
};

class Shell {
  public:
    virtual ~Shell() = default;

    // Runs `work` on the shared background pool.
    virtual void run_in_background(std::function<void()> work) = 0;
    // Queues `task` on the main loop; safe from any thread.
    virtual void post_to_main(std::function<void()> task) = 0;

    // Opens a modal file or folder chooser; `done` receives the chosen absolute paths,
    // none when the user cancelled.
    virtual void choose(const ChooserRequest& request,
                        std::function<void(std::vector<std::filesystem::path>)> done) = 0;
    // Shows a modal message box; `done` runs once it is closed.
    virtual void show_message(const std::string& title, const std::string& message,
                              std::function<void()> done) = 0;
    // Asks a question in a modal box; `done` receives true when the user accepted, false
    // when they cancelled or closed it.
    virtual void confirm(const ConfirmRequest& request, std::function<void(bool)> done) = 0;

    virtual WindowState window_state() const = 0;
    virtual void toggle_maximize() = 0;

    // Opens `folder` (an existing folder, absolute) in the desktop's file manager. The
    // caller has checked that the page may see it; the error is the system's reason.
    virtual Status open_folder(const std::filesystem::path& folder) = 0;

    // Delivers an event to the page's listeners.
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace texmint::app
