#include "app/window/win/window.h"

#include <algorithm>
#include <string>

#include "platform/utf16_win.h"

namespace texmint::app {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExtendedStyle = WS_EX_APPWINDOW;
constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

struct WindowData {
    const WindowSettings* settings;
    WindowEvents* events;
    Extent least;  // the least inner size in logical pixels, as the work area allows it
};

WindowData* data_of(HWND window) {
    return reinterpret_cast<WindowData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

int scaled(int logical, UINT dpi) {
    return MulDiv(logical, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    WindowData* data = data_of(window);
    if (data == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_GETMINMAXINFO: {
            const UINT dpi = GetDpiForWindow(window);
            const SIZE least = outer_size_for(data->least.width, data->least.height, dpi);
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            info->ptMinTrackSize = {least.cx, least.cy};
            return 0;
        }
        case WM_DPICHANGED: {
            // Windows suggests the same logical size on the new monitor.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE: {
            RECT client{};
            GetClientRect(window, &client);
            if (data->events->resized) data->events->resized(client);
            return 0;
        }
        case kRunTasksMessage:
            if (data->events->run_tasks) data->events->run_tasks();
            return 0;
        case WM_DESTROY:
            if (data->events->closed) data->events->closed();
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            delete data;
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

Status register_class(HINSTANCE instance) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kWindowClass;
    // The icon group of the executable at the sizes the system asks for (none when the
    // module has no icon, as test programs have not).
    const auto icon = [&](int metric_x, int metric_y) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(metric_x), GetSystemMetrics(metric_y),
                                             LR_DEFAULTCOLOR));
    };
    window_class.hIcon = icon(SM_CXICON, SM_CYICON);
    window_class.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("cannot register the window class");
    }
    return Done{};
}

}  // namespace

SIZE outer_size_for(int width, int height, UINT dpi) {
    RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
    AdjustWindowRectExForDpi(&rect, kStyle, FALSE, kExtendedStyle, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

FirstSize fitted_size(const WindowSettings& settings, UINT dpi, const RECT& work_area) {
    const SIZE frame = outer_size_for(0, 0, dpi);
    return first_size({scaled(settings.width, dpi), scaled(settings.height, dpi)},
                      {scaled(settings.min_width, dpi), scaled(settings.min_height, dpi)},
                      {work_area.right - work_area.left, work_area.bottom - work_area.top},
                      {frame.cx, frame.cy});
}

RECT centred_rect(const WindowSettings& settings, UINT dpi, const RECT& work_area) {
    const SIZE frame = outer_size_for(0, 0, dpi);
    const Extent inner = fitted_size(settings, dpi, work_area).inner;
    const SIZE size{inner.width + frame.cx, inner.height + frame.cy};
    const LONG area_width = work_area.right - work_area.left;
    const LONG area_height = work_area.bottom - work_area.top;
    const LONG left = work_area.left + std::max<LONG>(0, (area_width - size.cx) / 2);
    const LONG top = work_area.top + std::max<LONG>(0, (area_height - size.cy) / 2);
    return {left, top, left + size.cx, top + size.cy};
}

Result<HWND> create_main_window(const WindowSettings& settings, WindowEvents& events) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (auto registered = register_class(instance); !registered) return Error{registered.error()};
    // The monitor under the cursor, at its own DPI.
    POINT cursor{};
    GetCursorPos(&cursor);
    HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    UINT dpi = kDefaultDpi;
    if (HDC screen = GetDC(nullptr)) {
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    const RECT rect = centred_rect(settings, dpi, info.rcWork);
    const Extent least = fitted_size(settings, dpi, info.rcWork).least;
    auto* data = new WindowData{
        &settings,
        &events,
        {MulDiv(least.width, static_cast<int>(kDefaultDpi), static_cast<int>(dpi)),
         MulDiv(least.height, static_cast<int>(kDefaultDpi), static_cast<int>(dpi))}};
    const std::wstring title = platform::utf8_to_utf16(settings.title);
    HWND window = CreateWindowExW(kExtendedStyle, kWindowClass, title.c_str(), kStyle, rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                  nullptr, instance, data);
    if (window == nullptr) {
        delete data;
        return make_error("cannot create the window");
    }
    // The monitor's DPI may differ from the one assumed before the window existed.
    const UINT actual = GetDpiForWindow(window);
    if (actual != dpi) {
        const RECT corrected = centred_rect(settings, actual, info.rcWork);
        SetWindowPos(window, nullptr, corrected.left, corrected.top,
                     corrected.right - corrected.left, corrected.bottom - corrected.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return window;
}

}  // namespace texmint::app
