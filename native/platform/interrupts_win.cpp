// Interrupts on Windows: a console control handler for Ctrl-C, Ctrl-Break and the console
// closing. It runs on a thread of its own that the system starts; the one catcher alive is
// kept in static storage for it.
#include <windows.h>

#include <atomic>

#include "platform/interrupts.h"

namespace texmint::platform {

namespace {

std::atomic<CancelSource*> g_cancel{nullptr};
std::atomic<int> g_status{0};

BOOL WINAPI on_control(DWORD type) {
    int expected = 0;
    g_status.compare_exchange_strong(expected, type == CTRL_C_EVENT ? 130 : 143);
    if (CancelSource* cancel = g_cancel.load()) cancel->cancel();
    return TRUE;
}

}  // namespace

InterruptCatcher::InterruptCatcher(CancelSource& cancel) {
    g_status.store(0);
    g_cancel.store(&cancel);
    SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptCatcher::~InterruptCatcher() {
    SetConsoleCtrlHandler(on_control, FALSE);
    g_cancel.store(nullptr);
}

int InterruptCatcher::exit_status() const {
    return g_status.load();
}

}  // namespace texmint::platform
