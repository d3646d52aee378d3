// The GTK window's first size: the settings' sizes where the monitor's work area holds them,
// else the work area's (first_size.h), checked again once the window manager has framed it.
#pragma once

#include <gtk/gtk.h>

#include "app/window/context.h"

namespace texmint::app {

// Sets the window's default size and its least size for the monitor under the pointer (where
// GTK centres it), before it is shown; once shown, shrinks and centres it again if its frame
// takes it beyond the work area. `settings` must outlive the window.
void size_to_work_area(GtkWindow* window, const WindowSettings& settings);

}  // namespace texmint::app
