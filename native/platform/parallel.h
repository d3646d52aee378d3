// Running independent pieces of work side by side on a few threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace texmint::platform {

// Calls `work(i)` once for every i below `count`, on up to `threads` threads (the calling one
// among them), and returns when all calls have returned. Calls for different i may run at the
// same time: `work` must only touch what belongs to its i.
template <class Work>
void for_each_index(std::size_t count, unsigned threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count) - (count > 0);
    std::vector<std::jthread> pool;
    for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(run);
    run();
}

// Threads for work that mostly reads files: the processors, at least 2, at most 8.
inline unsigned reading_threads() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

}  // namespace texmint::platform
