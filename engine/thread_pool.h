// The process's worker threads: started once and shared by every step that splits its work, so
// no step pays for starting threads of its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace texmint::engine {

class ThreadPool {
  public:
    // `threads` counts the calling thread too: 1 runs everything on the caller. At least 1.
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Queues a task for the workers. Tasks must not throw.
    void submit(std::function<void()> task);
    // Returns once every submitted task has finished; the caller runs queued tasks meanwhile, so
    // with no workers this is where they run.
    void wait();

    // Calls work(i) for every i in [0, count) on the workers and the caller, and returns when all
    // calls have returned (other queued tasks may still be running). Calls may run in any order
    // and at the same time.
    void for_each(std::uint32_t count, const std::function<void(std::uint32_t)>& work);

  private:
    bool run_one(std::unique_lock<std::mutex>& lock);
    void work_loop();

    std::mutex mutex_;
    std::condition_variable task_ready_;
    std::condition_variable all_done_;
    std::deque<std::function<void()>> queue_;
    std::uint32_t unfinished_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// How many threads a run may use: `requested` (0: no limit) capped by the machine's cores.
unsigned usable_threads(unsigned requested);

}  // namespace texmint::engine
