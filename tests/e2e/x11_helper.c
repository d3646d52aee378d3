/* What the end-to-end tests need from X that xdotool lacks:
 *
 *   x11_helper drag <path>...   shows a small window at the screen's top left that
 *                               drags the paths as a text/uri-list (press on it with
 *                               xdotool and move onto the target);
 *   x11_helper close <window>   asks the window to close, as a window manager's close
 *                               button does (WM_DELETE_WINDOW).
 */
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static gchar** uris;

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                             guint info, guint time, gpointer unused) {
    gtk_selection_data_set_uris(data, uris);
}

static int drag_source(int count, char** paths) {
    uris = g_new0(gchar*, count + 1);
    for (int i = 0; i < count; ++i) uris[i] = g_filename_to_uri(paths[i], NULL, NULL);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "texmint-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkTargetEntry target = {"text/uri-list", 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

static int close_window(const char* id) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 1;
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)strtoul(id, NULL, 0);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 3 && g_str_equal(argv[1], "close")) return close_window(argv[2]);
    if (argc >= 3 && g_str_equal(argv[1], "drag") && gtk_init_check(&argc, &argv)) {
        return drag_source(argc - 2, argv + 2);
    }
    fprintf(stderr, "usage: x11_helper drag <path>... | close <window>\n");
    return 2;
}
