// Cancellation on Windows: a manual-reset event that stays signalled once set.
#include <windows.h>

#include "platform/cancel.h"

namespace texmint::platform {

CancelSource::CancelSource() {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wait_ = event != nullptr ? reinterpret_cast<std::intptr_t>(event) : -1;
}

CancelSource::~CancelSource() {
    if (wait_ != -1) CloseHandle(reinterpret_cast<HANDLE>(wait_));
}

void CancelSource::cancel() noexcept {
    if (raised_.exchange(true, std::memory_order_acq_rel)) return;
    if (wait_ != -1) SetEvent(reinterpret_cast<HANDLE>(wait_));
}

}  // namespace texmint::platform
