// The program's one Win32 window: its class, title, size in logical pixels (1440 × 900
// inside, centred on the monitor under the cursor, no smaller than 1000 × 700 inside, each
// cut down to the monitor's work area where it does not fit) and the messages the shell
// needs from it.
#pragma once

#include <windows.h>

#include <functional>

#include "app/window/context.h"
#include "app/window/first_size.h"
#include "platform/result.h"

namespace texmint::app {

inline constexpr wchar_t kWindowClass[] = L"QuillmoorTexmintWindow";
// Posted to the window when tasks wait for the main loop.
inline constexpr UINT kRunTasksMessage = WM_APP + 1;
// The icon group in the executable's resources.
inline constexpr int kIconResource = 32512;

// What the window reports to the shell, always on the main thread.
struct WindowEvents {
    std::function<void(RECT client)> resized;  // client area, physical pixels
    std::function<void()> run_tasks;           // kRunTasksMessage arrived
    std::function<void()> closed;              // the window is being destroyed
};

// The outer size of a window whose client area is `width` × `height` logical pixels,
// at `dpi`, with the program's window styles.
SIZE outer_size_for(int width, int height, UINT dpi);

// The window's first and least inner sizes at `dpi` in physical pixels: the settings' sizes,
// cut down to what `work_area` holds with the frame around them.
FirstSize fitted_size(const WindowSettings& settings, UINT dpi, const RECT& work_area);

// Where the window goes: its outer size at `dpi` (fitted_size with the frame), centred in
// `work_area`.
RECT centred_rect(const WindowSettings& settings, UINT dpi, const RECT& work_area);

// Creates the window (not yet shown). `events` must outlive it.
Result<HWND> create_main_window(const WindowSettings& settings, WindowEvents& events);

}  // namespace texmint::app
