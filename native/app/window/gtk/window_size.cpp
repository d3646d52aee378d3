/*
 * Chooses the window's opening size in two passes, since the frame's thickness is unknown until
 * the window is on screen. The first pass runs before showing and fits the settings to the work
 * area with a frame of zero; the second runs at the first map event, measures the real frame and
 * shrinks and centres the window if needed. Both passes look up the work area afresh and leave the
 * fitting to first_size.
 */
#include "app/window/gtk/window_size.h"

#include <algorithm>
#include <optional>

#include "app/window/first_size.h"

namespace texmint::app {

namespace {

// The work area of the monitor under the pointer (or the first one), in logical pixels.
std::optional<GdkRectangle> work_area() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GdkMonitor* monitor = nullptr;
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
        if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
            int x = 0, y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            monitor = gdk_display_get_monitor_at_point(display, x, y);
        }
    }
    // Without a seat or pointer, the primary monitor is tried, then the first; not every desktop
    // names a primary one.
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // An empty work area counts as unknown, so the window is not fitted to nothing.
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    return area;
}

// Only the minimum is flagged, so the other fields of the zeroed struct are ignored.
void set_least(GtkWindow* window, Extent least) {
    GdkGeometry limits{};
    limits.min_width = least.width;
    limits.min_height = least.height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
}

FirstSize fitted(const WindowSettings& settings, const GdkRectangle& area, Extent frame) {
    return first_size({settings.width, settings.height}, {settings.min_width, settings.min_height},
                      {area.width, area.height}, frame);
}

// Once framed: the frame is known now, so the window is fitted again with it.
gboolean on_mapped(GtkWidget* widget, GdkEvent*, gpointer data) {
    const auto& settings = *static_cast<const WindowSettings*>(data);
    // Disconnects itself so that later maps, such as after minimising, do not undo a size the user
    // chose. The data pointer must be the one given at connection.
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_mapped), data);
    GtkWindow* window = GTK_WINDOW(widget);
    GdkWindow* surface = gtk_widget_get_window(widget);
    const std::optional<GdkRectangle> area = work_area();
    if (surface == nullptr || !area) return FALSE;
    GdkRectangle outer{};
    gdk_window_get_frame_extents(surface, &outer);
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    // Outer minus inner size: 816 by 639 around 800 by 600 gives a frame of 16 by 39. The clamp to
    // 0 keeps a smaller reported outer size from giving a negative frame.
    const Extent frame{std::max(0, outer.width - width), std::max(0, outer.height - height)};
    const FirstSize size = fitted(settings, *area, frame);
    set_least(window, size.least);
    // If neither dimension has to shrink, the window stays where the window manager put it.
    if (size.inner.width >= width && size.inner.height >= height) return FALSE;
    gtk_window_resize(window, size.inner.width, size.inner.height);
    // Centres the framed window: in a work area 1920 wide starting at 0, an inner width of 1880
    // and a frame of 16 leave 24, so x is 12.
    gtk_window_move(window, area->x + (area->width - size.inner.width - frame.width) / 2,
                    area->y + (area->height - size.inner.height - frame.height) / 2);
    return FALSE;
}

}  // namespace

// With no usable work area the settings' sizes are taken as they are, and no second pass is
// arranged.
void size_to_work_area(GtkWindow* window, const WindowSettings& settings) {
    const std::optional<GdkRectangle> area = work_area();
    const FirstSize size = area ? fitted(settings, *area, {})
                                : FirstSize{{settings.width, settings.height},
                                            {settings.min_width, settings.min_height}};
    gtk_window_set_default_size(window, size.inner.width, size.inner.height);
    set_least(window, size.least);
    if (area) {
        // The cast only fits the gpointer parameter; on_mapped reads the settings as const.
        g_signal_connect(window, "map-event", G_CALLBACK(on_mapped),
                         const_cast<WindowSettings*>(&settings));
    }
}

}  // namespace texmint::app
