// Interrupts on POSIX systems: sigaction handlers for SIGINT and SIGTERM. A signal handler
// can reach nothing but what lies in static storage, so the one catcher alive is kept there.
#include <signal.h>

#include <atomic>

#include "platform/interrupts.h"

namespace texmint::platform {

namespace {

std::atomic<CancelSource*> g_cancel{nullptr};
std::atomic<int> g_signal{0};

struct sigaction g_old_int, g_old_term;

void on_signal(int number) {
    int expected = 0;
    g_signal.compare_exchange_strong(expected, number);
    if (CancelSource* cancel = g_cancel.load()) cancel->cancel();
}

}  // namespace

InterruptCatcher::InterruptCatcher(CancelSource& cancel) {
    g_signal.store(0);
    g_cancel.store(&cancel);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_old_int);
    ::sigaction(SIGTERM, &action, &g_old_term);
}

InterruptCatcher::~InterruptCatcher() {
    ::sigaction(SIGINT, &g_old_int, nullptr);
    ::sigaction(SIGTERM, &g_old_term, nullptr);
    g_cancel.store(nullptr);
}

int InterruptCatcher::exit_status() const {
    const int number = g_signal.load();
    return number == 0 ? 0 : 128 + number;
}

}  // namespace texmint::platform
