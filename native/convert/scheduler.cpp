#include "convert/scheduler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/system.h"

namespace texmint::convert {

namespace {

// How often a waiting thread looks at the cancellation (it cannot be woken by it).
constexpr auto kCancelPoll = std::chrono::milliseconds(20);

class Admission {
  public:
    Admission(const std::vector<std::uint64_t>& memory, const Schedule& schedule)
        : memory_(memory), schedule_(schedule) {}

    // The next job to run, once it fits; nothing when all have started or the batch is cancelled.
    std::optional<std::size_t> next() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            if (next_ == memory_.size() || cancelled()) return std::nullopt;
            if (fits(memory_[next_])) break;
            changed_.wait_for(lock, kCancelPoll);
        }
        in_use_ += memory_[next_];
        ++running_;
        return next_++;
    }

    void done(std::size_t job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            in_use_ -= memory_[job];
            --running_;
        }
        changed_.notify_all();
    }

    std::size_t started() const { return next_; }

  private:
    bool cancelled() const { return schedule_.cancel != nullptr && schedule_.cancel->cancelled(); }

    bool fits(std::uint64_t memory) const {
        if (running_ == 0 || schedule_.memory_budget == 0) return true;
        return in_use_ + memory <= schedule_.memory_budget;
    }

    const std::vector<std::uint64_t>& memory_;
    const Schedule& schedule_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    std::uint64_t in_use_ = 0;
};

}  // namespace

void run_side_by_side(const std::vector<std::uint64_t>& memory, const Schedule& schedule,
                      const std::function<void(std::size_t)>& run,
                      const std::function<void(std::size_t)>& never_started) {
    Admission admission(memory, schedule);
    auto work = [&] {
        while (const auto job = admission.next()) {
            run(*job);
            admission.done(*job);
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, schedule.workers), memory.size());
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
    if (threads > 0) work();
    for (std::thread& thread : pool) thread.join();
    for (std::size_t job = admission.started(); job < memory.size(); ++job) never_started(job);
}

unsigned default_workers() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::uint64_t default_memory_budget() {
    return platform::physical_memory() / 2;
}

}  // namespace texmint::convert
