// A cancellation that any thread, or a signal handler, can raise once, and that running
// child processes wait on beside their own end (process.h ends them when it is raised).
#pragma once

#include <atomic>
#include <cstdint>

namespace texmint::platform {

class CancelSource {
  public:
    CancelSource();
    CancelSource(const CancelSource&) = delete;
    CancelSource& operator=(const CancelSource&) = delete;
    ~CancelSource();

    // Raises the cancellation. Safe from a signal handler (POSIX) or a console control
    // handler (Windows): it sets a flag and wakes every waiter, nothing more.
    void cancel() noexcept;
    bool cancelled() const noexcept { return raised_.load(std::memory_order_acquire); }

    // What a waiter waits on: a descriptor that becomes readable (POSIX), or a manual-reset
    // event that becomes signalled (Windows, as a HANDLE). Stays so once raised.
    std::intptr_t wait_handle() const noexcept { return wait_; }

  private:
    std::atomic<bool> raised_{false};
    std::intptr_t wait_ = -1;    // read end of a pipe, or an event HANDLE
    std::intptr_t signal_ = -1;  // write end of that pipe (POSIX only)
};

}  // namespace texmint::platform
