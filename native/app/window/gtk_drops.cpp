#include "app/window/gtk_drops.h"

#include <string>
#include <vector>

#include "app/window/gtk_util.h"

namespace texmint::app {

// WebKit asks for the dragged URI list itself while the drag moves over the page, and the
// DOM's dataTransfer carries no paths; so the list is caught when it arrives and the
// paths are reported on entry and again when the drop lands.
class DropTracker {
  public:
    DropTracker(Shell& shell, AssetScope& scope) : shell_(shell), scope_(scope) {}

    void on_motion(int x, int y) {
        cancel_pending_leave();
        finished_ = false;
        x_ = x;
        y_ = y;
        if (entered_) shell_.emit("drag-over", {{"position", position()}});
    }

    void on_data(std::vector<std::string> paths) {
        // The web view may fetch the list once more as the drop lands: that drag is over.
        if (paths.empty() || finished_) return;
        paths_ = std::move(paths);
        if (!entered_) {
            entered_ = true;
            shell_.emit("drag-enter", {{"paths", paths_}, {"position", position()}});
        }
        if (awaiting_drop_) drop();
    }

    // GTK reports a leave just before every drop, so the leave waits for the main loop
    // to come round: a drop arriving first cancels it.
    void on_leave() {
        cancel_pending_leave();
        pending_leave_ = g_idle_add(
            [](gpointer self) {
                static_cast<DropTracker*>(self)->leave();
                return G_SOURCE_REMOVE;
            },
            this);
    }

    // Returns true when the paths are not known yet and must be requested.
    bool on_drop(int x, int y) {
        cancel_pending_leave();
        x_ = x;
        y_ = y;
        if (paths_.empty()) {
            awaiting_drop_ = true;
            return true;
        }
        drop();
        return false;
    }

    ~DropTracker() { cancel_pending_leave(); }

  private:
    nlohmann::json position() const { return {{"x", x_}, {"y", y_}}; }

    void drop() {
        for (const std::string& path : paths_) scope_.admit(path);
        shell_.emit("drag-drop", {{"paths", paths_}, {"position", position()}});
        reset();
        finished_ = true;
    }

    void leave() {
        pending_leave_ = 0;
        if (entered_) shell_.emit("drag-leave", nlohmann::json::object());
        reset();
    }

    void reset() {
        entered_ = false;
        awaiting_drop_ = false;
        paths_.clear();
    }

    void cancel_pending_leave() {
        if (pending_leave_ != 0) g_source_remove(pending_leave_);
        pending_leave_ = 0;
    }

    Shell& shell_;
    AssetScope& scope_;
    std::vector<std::string> paths_;
    int x_ = 0;
    int y_ = 0;
    bool entered_ = false;
    bool awaiting_drop_ = false;
    bool finished_ = false;
    guint pending_leave_ = 0;
};

namespace {

// The local paths of a text/uri-list; other URIs are left out.
std::vector<std::string> local_paths(GtkSelectionData* data) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
        if (path && g_path_is_absolute(path.get())) paths.emplace_back(path.get());
    }
    g_strfreev(uris);
    return paths;
}

gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer tracker) {
    static_cast<DropTracker*>(tracker)->on_motion(x, y);
    return FALSE;  // the web view answers the motion itself
}

void on_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
             gpointer tracker) {
    static_cast<DropTracker*>(tracker)->on_data(local_paths(data));
}

void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer tracker) {
    static_cast<DropTracker*>(tracker)->on_leave();
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                 gpointer tracker) {
    if (static_cast<DropTracker*>(tracker)->on_drop(x, y)) {
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    }
    return FALSE;  // the web view still finishes the drop and fires the page's DOM events
}

}  // namespace

std::unique_ptr<DropTracker, void (*)(DropTracker*)> track_drops(WebKitWebView* view, Shell& shell,
                                                                 AssetScope& scope) {
    auto* tracker = new DropTracker(shell, scope);
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), tracker);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), tracker);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), tracker);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), tracker);
    return {tracker, [](DropTracker* owned) { delete owned; }};
}

}  // namespace texmint::app
