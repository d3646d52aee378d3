#include "thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <memory>

namespace texmint::engine {

ThreadPool::ThreadPool(unsigned threads) {
    assert(threads >= 1);
    for (unsigned i = 1; i < threads; ++i) workers_.emplace_back([this] { work_loop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    task_ready_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void ThreadPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        ++unfinished_;
    }
    task_ready_.notify_one();
}

// Runs the first queued task with the lock released; false when the queue is empty.
bool ThreadPool::run_one(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty()) return false;
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    lock.lock();
    --unfinished_;
    all_done_.notify_all();
    return true;
}

void ThreadPool::work_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        task_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_ && queue_.empty()) return;
        run_one(lock);
    }
}

void ThreadPool::wait() {
    std::unique_lock lock(mutex_);
    while (run_one(lock)) {
    }
    all_done_.wait(lock, [this] { return unfinished_ == 0; });
}

void ThreadPool::for_each(std::uint32_t count, const std::function<void(std::uint32_t)>& work) {
    if (count == 0) return;
    // Every runner takes the next index until none is left; the caller is one of them.
    // Helpers that start after the last index was taken return at once.
    auto next = std::make_shared<std::atomic<std::uint32_t>>(0);
    const unsigned helpers = std::min<std::uint32_t>(count, size()) - 1;
    auto helping = std::make_shared<std::atomic<unsigned>>(helpers);
    const auto runner = [next, count, &work] {
        for (std::uint32_t i; (i = next->fetch_add(1)) < count;) work(i);
    };
    for (unsigned i = 0; i < helpers; ++i) {
        submit([runner, helping] {
            runner();
            helping->fetch_sub(1);
        });
    }
    runner();
    std::unique_lock lock(mutex_);
    while (helping->load() > 0) {
        if (run_one(lock)) continue;
        all_done_.wait(lock, [&] { return helping->load() == 0 || !queue_.empty(); });
    }
}

unsigned usable_threads(unsigned requested) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return requested == 0 ? cores : std::min(requested, cores);
}

}  // namespace texmint::engine
