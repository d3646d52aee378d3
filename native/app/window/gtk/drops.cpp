#include "app/window/gtk/drops.h"

#include <string>
#include <vector>

#include "app/window/gtk/util.h"

namespace texmint::app {

// One drag at a time, from its first motion to its drop or leave. The dragged URI list is
// asked for on the first motion; the page hears drag-enter once it has arrived.
class DropTracker {
  public:
    DropTracker(Shell& shell, AssetScope& scope) : shell_(shell), scope_(scope) {}
    DropTracker(const DropTracker&) = delete;
    DropTracker& operator=(const DropTracker&) = delete;
    ~DropTracker() { cancel_pending_leave(); }

    // Returns true when the dragged list must still be asked for.
    bool on_motion(int x, int y) {
        cancel_pending_leave();
        x_ = x;
        y_ = y;
        if (entered_) shell_.emit("drag-over", {{"position", position()}});
        const bool ask = !requested_;
        requested_ = true;
        return ask;
    }

    // Returns true when this completed a drop that was waiting for the list.
    bool on_data(std::vector<std::string> paths) {
        paths_ = std::move(paths);
        if (!entered_) {
            entered_ = true;
            shell_.emit("drag-enter", {{"paths", paths_}, {"position", position()}});
        }
        if (!awaiting_drop_) return false;
        drop();
        return true;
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

    // Returns true when the drop is complete; false when it waits for the list.
    bool on_drop(int x, int y) {
        cancel_pending_leave();
        x_ = x;
        y_ = y;
        if (!entered_) {
            awaiting_drop_ = true;
            return false;
        }
        drop();
        return true;
    }

  private:
    nlohmann::json position() const { return {{"x", x_}, {"y", y_}}; }

    void drop() {
        for (const std::string& path : paths_) scope_.admit(path);
        shell_.emit("drag-drop", {{"paths", paths_}, {"position", position()}});
        reset();
    }

    void leave() {
        pending_leave_ = 0;
        if (entered_) shell_.emit("drag-leave", nlohmann::json::object());
        reset();
    }

    void reset() {
        entered_ = false;
        requested_ = false;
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
    bool requested_ = false;
    bool awaiting_drop_ = false;
    guint pending_leave_ = 0;
};

namespace {

GdkAtom uri_list() {
    return gdk_atom_intern_static_string("text/uri-list");
}

// A drag of files from another program: it offers a URI list and has no source widget
// in this process.
bool is_file_drag(GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context) != nullptr) return false;
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
         target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
    }
    return false;
}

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

GdkDragAction copy_or_suggested(GdkDragContext* context) {
    if ((gdk_drag_context_get_actions(context) & GDK_ACTION_COPY) != 0) return GDK_ACTION_COPY;
    return gdk_drag_context_get_suggested_action(context);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                   gpointer tracker) {
    if (!is_file_drag(context)) return FALSE;
    if (static_cast<DropTracker*>(tracker)->on_motion(x, y)) {
        gtk_drag_get_data(widget, context, uri_list(), time);
    }
    gdk_drag_status(context, copy_or_suggested(context), time);
    return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
             guint time, gpointer tracker) {
    if (!is_file_drag(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (static_cast<DropTracker*>(tracker)->on_data(local_paths(data))) {
        gtk_drag_finish(context, TRUE, FALSE, time);
    }
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer tracker) {
    if (!is_file_drag(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    static_cast<DropTracker*>(tracker)->on_leave();
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                 gpointer tracker) {
    if (!is_file_drag(context)) return FALSE;
    if (static_cast<DropTracker*>(tracker)->on_drop(x, y)) {
        gtk_drag_finish(context, TRUE, FALSE, time);
    } else {
        gtk_drag_get_data(widget, context, uri_list(), time);
    }
    return TRUE;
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
