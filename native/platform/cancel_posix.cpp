// Cancellation on POSIX systems: a pipe whose read end turns readable when one byte is
// written to it, and stays so (nobody reads it), so that any number of polls wake up.
#include <fcntl.h>
#include <unistd.h>

#include "platform/cancel.h"

namespace texmint::platform {

CancelSource::CancelSource() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wait_ = ends[0];
        signal_ = ends[1];
    }
}

CancelSource::~CancelSource() {
    if (wait_ >= 0) ::close(static_cast<int>(wait_));
    if (signal_ >= 0) ::close(static_cast<int>(signal_));
}

void CancelSource::cancel() noexcept {
    if (raised_.exchange(true, std::memory_order_acq_rel)) return;
    if (signal_ >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(signal_), &byte, 1);
    }
}

}  // namespace texmint::platform
