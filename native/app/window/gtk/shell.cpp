#include "app/window/gtk/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/window/asset_scope.h"
#include "app/window/bridge.h"
#include "app/window/bridge_script.h"
#include "app/window/gtk/dialogs.h"
#include "app/window/gtk/drops.h"
#include "app/window/gtk/messages.h"
#include "app/window/gtk/schemes.h"
#include "app/window/gtk/util.h"
#include "app/window/gtk/window_size.h"

namespace texmint::app {
namespace {

using Task = std::function<void()>;

// At most this many background commands run at once; further ones wait their turn.
constexpr int kBackgroundThreads = 8;

// How long a closing window waits for cancelled conversions to clean up after themselves.
constexpr std::chrono::milliseconds kShutDownWait{5000};

void run_task(gpointer task, gpointer) {
    (*static_cast<Task*>(task))();
    delete static_cast<Task*>(task);
}

GObjectPtr<GdkPixbuf> decode_png(const std::string& png) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return nullptr;
    const bool ok =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()),
                                png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    return GObjectPtr<GdkPixbuf>(pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

// The icon at every size, smallest first; the default icon of any window of the process.
void set_icons(GtkWindow* window, const std::vector<IconImage>& icons) {
    GList* list = nullptr;
    for (const IconImage& icon : icons) {
        if (auto pixbuf = decode_png(icon.png)) list = g_list_append(list, pixbuf.release());
    }
    gtk_window_set_default_icon_list(list);
    gtk_window_set_icon_list(window, list);
    g_list_free_full(list, g_object_unref);
}

// Only the embedded page is ever shown: any other navigation, and every new window, is
// refused (dropped files included, which the web view would otherwise open).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer page_prefix) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (starts_with(uri, *static_cast<std::string*>(page_prefix))) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

class GtkShell final : public Shell {
  public:
    GtkShell(const AppContext& context, const LaunchOptions& options)
        : context_(context),
          options_(options),
          page_prefix_(std::string(context.security.page_origin) + "/"),
          scope_(context.security.preview_folder),
          bridge_(*this, scope_, context) {}

    Status open();
    void run() { gtk_main(); }
    // The window has closed: running conversions end now, engines and work folders with them.
    void shut_down() { bridge_.shut_down(kShutDownWait); }

    void run_in_background(Task work) override {
        g_thread_pool_push(pool_, new Task(std::move(work)), nullptr);
    }

    void post_to_main(Task task) override {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) {
                (*static_cast<Task*>(data))();
                return G_SOURCE_REMOVE;
            },
            new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
    }

    void choose(const ChooserRequest& request,
                std::function<void(std::vector<std::filesystem::path>)> done) override {
        open_file_chooser(window_, request, std::move(done));
    }

    void show_message(const std::string& title, const std::string& message, Task done) override {
        open_message_box(window_, title, message, std::move(done));
    }

    void confirm(const ConfirmRequest& request, std::function<void(bool)> done) override {
        open_confirm_box(window_, request, std::move(done));
    }

    WindowState window_state() const override;

    void toggle_maximize() override {
        if (gtk_window_is_maximized(window_)) {
            gtk_window_unmaximize(window_);
        } else {
            gtk_window_maximize(window_);
        }
    }

    Status open_folder(const std::filesystem::path& folder) override;

    void emit(std::string_view event, const nlohmann::json& payload) override;

  private:
    WebKitWebContext* create_web_context();
    WebKitSettings* create_settings() const;
    void create_window();
    void create_web_view(WebKitWebContext* web_context);
    void allow_automation(WebKitWebContext* web_context);

    const AppContext& context_;
    const LaunchOptions options_;
    std::string page_prefix_;
    AssetScope scope_;
    Bridge bridge_;
    GThreadPool* pool_ = nullptr;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<DropTracker, void (*)(DropTracker*)> drops_{nullptr, nullptr};
};

Status GtkShell::open() {
    GError* error = nullptr;
    pool_ = g_thread_pool_new(run_task, nullptr, kBackgroundThreads, FALSE, &error);
    if (pool_ == nullptr) {
        const std::string reason = error->message;
        g_error_free(error);
        return make_error("cannot start the background pool: " + reason);
    }
    WebKitWebContext* web_context = create_web_context();
    create_window();
    create_web_view(web_context);
    g_object_unref(web_context);
    if (view_ == nullptr) return make_error("cannot create the web view");
    webkit_web_view_load_uri(view_, std::string(context_.window.content).c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return Done{};
}

WebKitWebContext* GtkShell::create_web_context() {
    // Nothing of the page is kept on disk between runs.
    WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_schemes(web_context, context_, scope_);
    if (options_.automation) allow_automation(web_context);
    return web_context;
}

WebKitSettings* GtkShell::create_settings() const {
    const WindowSettings& window = context_.window;
    return webkit_settings_new_with_settings(
        "enable-developer-extras", window.developer_tools, "enable-javascript", window.page_scripts,
        "javascript-can-open-windows-automatically", FALSE, "javascript-can-access-clipboard",
        FALSE, "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls",
        FALSE, "allow-modal-dialogs", FALSE, "enable-back-forward-navigation-gestures", FALSE,
        "enable-write-console-messages-to-stdout", FALSE, "zoom-text-only", FALSE,
        // The page is flat: drawing it without accelerated compositing costs a few ms a frame
        // everywhere, while compositing through software OpenGL (no GPU: VMs, remote desktops)
        // costs 50-100 ms a click.
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
}

void GtkShell::create_window() {
    const WindowSettings& settings = context_.window;
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, std::string(settings.title).c_str());
    gtk_window_set_role(window_, std::string(settings.label).c_str());
    size_to_work_area(window_, settings);
    gtk_window_set_position(window_, settings.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    gtk_window_set_resizable(window_, settings.resizable);
    gtk_window_set_decorated(window_, settings.decorated);
    set_icons(window_, context_.icons);
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
}

void GtkShell::create_web_view(WebKitWebContext* web_context) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    WebKitSettings* settings = create_settings();
    view_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", manager,
        "settings", settings, "is-controlled-by-automation", options_.automation, nullptr));
    g_object_unref(settings);
    if (view_ != nullptr) connect_messages(manager, view_, bridge_, context_.security.page_origin);
    g_object_unref(manager);  // the view keeps its own reference
    if (view_ == nullptr) return;
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), &page_prefix_);
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*,
                                    gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason,
                                    gpointer) { webkit_web_view_reload(view); }),
                     nullptr);
    if (context_.window.file_drops) drops_ = track_drops(view_, *this, scope_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

// A WebDriver session drives the main view; ending the session closes the window.
void GtkShell::allow_automation(WebKitWebContext* web_context) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(
        web_context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
            auto* shell = static_cast<GtkShell*>(self);
            WebKitApplicationInfo* info = webkit_application_info_new();
            webkit_application_info_set_name(
                info, std::string(shell->context_.identity.program_name).c_str());
            webkit_application_info_set_version(info, 0, 1, 0);
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            g_signal_connect(session, "create-web-view",
                             G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                                 return static_cast<GtkShell*>(data)->view_;
                             }),
                             self);
            g_signal_connect_swapped(shell->view_, "close", G_CALLBACK(gtk_widget_destroy),
                                     shell->window_);
        }),
        this);
}

WindowState GtkShell::window_state() const {
    WindowState state;
    GtkWidget* widget = GTK_WIDGET(window_);
    GdkWindow* surface = gtk_widget_get_window(widget);
    const int scale = gtk_widget_get_scale_factor(widget);
    state.scale_factor = scale;
    gtk_window_get_size(window_, &state.inner_width, &state.inner_height);
    state.inner_width *= scale;
    state.inner_height *= scale;
    if (surface != nullptr) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(surface, &frame);
        gdk_window_get_origin(surface, &state.inner_x, &state.inner_y);
        state.outer_x = frame.x * scale;
        state.outer_y = frame.y * scale;
        state.outer_width = frame.width * scale;
        state.outer_height = frame.height * scale;
        state.inner_x *= scale;
        state.inner_y *= scale;
        const GdkWindowState flags = gdk_window_get_state(surface);
        state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
        state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        state.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
    }
    state.title = gtk_window_get_title(window_) != nullptr ? gtk_window_get_title(window_) : "";
    state.maximized = gtk_window_is_maximized(window_);
    state.focused = gtk_window_is_active(window_);
    state.visible = gtk_widget_get_visible(widget);
    state.decorated = gtk_window_get_decorated(window_);
    state.resizable = gtk_window_get_resizable(window_);
    return state;
}

// The desktop's file manager is the application set up for folders (inode/directory); it is
// started here, so that a missing one or one that cannot start is said, not passed over.
Status GtkShell::open_folder(const std::filesystem::path& folder) {
    GObjectPtr<GAppInfo> manager(g_app_info_get_default_for_type("inode/directory", FALSE));
    if (!manager) return make_error("No file manager is set up to open folders.");
    GObjectPtr<GFile> file(g_file_new_for_path(folder.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    GList uris{uri.get(), nullptr, nullptr};
    GObjectPtr<GdkAppLaunchContext> launch(
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window_))));
    gdk_app_launch_context_set_timestamp(launch.get(), GDK_CURRENT_TIME);
    GError* error = nullptr;
    if (g_app_info_launch_uris(manager.get(), &uris, G_APP_LAUNCH_CONTEXT(launch.get()), &error)) {
        return Done{};
    }
    std::string reason = error != nullptr ? error->message : "the file manager did not start";
    if (error != nullptr) g_error_free(error);
    return make_error(reason);
}

void GtkShell::emit(std::string_view event, const nlohmann::json& payload) {
    if (!starts_with(webkit_web_view_get_uri(view_), page_prefix_)) return;
    using nlohmann::json;
    const auto text = [](const json& value) {
        return value.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    const std::string script = "window." + std::string(kEventFunction) + " && window." +
                               std::string(kEventFunction) + "(" + text(std::string(event)) + ", " +
                               text(payload) + ");";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

}  // namespace

Status run_gtk_shell(const AppContext& context, const LaunchOptions& options) {
    g_set_prgname(std::string(context.identity.program_name).c_str());
    g_set_application_name(std::string(context.identity.product_name).c_str());
    if (!options.automation) {
        // Remote inspection is a developer tool: only a WebDriver session may ask for it.
        g_unsetenv("WEBKIT_INSPECTOR_SERVER");
        g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        const bool named = display != nullptr && *display != '\0';
        return make_error(named ? std::string("cannot open display ") + display
                                : std::string("no display to open (DISPLAY is not set)"));
    }
    // The shell lives until the process ends: background commands still running when the
    // window closes are abandoned with the process, never waited for.
    auto* shell = new GtkShell(context, options);
    if (auto opened = shell->open(); !opened) return opened;
    shell->run();
    shell->shut_down();
    return Done{};
}

}  // namespace texmint::app
