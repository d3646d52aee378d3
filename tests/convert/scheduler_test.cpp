// Textures side by side: the number at once, the memory budget, the order and the cancellation.
#include "convert/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace texmint::convert {
namespace {

// Runs jobs that hold their memory for a moment and records the most held at once.
struct Recorder {
    std::mutex lock;
    std::uint64_t held = 0, most_held = 0;
    std::size_t running = 0, most_running = 0;
    std::vector<std::size_t> started;

    void run(std::size_t job, std::uint64_t memory) {
        {
            std::lock_guard<std::mutex> guard(lock);
            held += memory;
            ++running;
            most_held = std::max(most_held, held);
            most_running = std::max(most_running, running);
            started.push_back(job);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> guard(lock);
        held -= memory;
        --running;
    }
};

TEST(Scheduler, RunsAtMostTheWorkersAndWithinTheBudget) {
    const std::vector<std::uint64_t> memory{60, 30, 30, 90, 10, 10, 10, 10};
    Recorder recorder;
    run_side_by_side(
        memory, {3, 100, nullptr}, [&](std::size_t job) { recorder.run(job, memory[job]); },
        [](std::size_t) { FAIL() << "nothing was cancelled"; });
    EXPECT_LE(recorder.most_running, 3u);
    EXPECT_LE(recorder.most_held, 100u);
    // Every job ran once (the threads record their start in whatever order they get to it).
    std::sort(recorder.started.begin(), recorder.started.end());
    EXPECT_EQ(recorder.started, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    // One worker: the jobs run in the order given.
    Recorder alone;
    run_side_by_side(
        memory, {1, 100, nullptr}, [&](std::size_t job) { alone.run(job, memory[job]); },
        [](std::size_t) {});
    EXPECT_EQ(alone.started, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Scheduler, AJobBiggerThanTheBudgetRunsAlone) {
    const std::vector<std::uint64_t> memory{10, 500, 10};
    Recorder recorder;
    run_side_by_side(
        memory, {4, 100, nullptr}, [&](std::size_t job) { recorder.run(job, memory[job]); },
        [](std::size_t) {});
    EXPECT_EQ(recorder.started.size(), 3u);
    EXPECT_EQ(recorder.most_held, 500u);
}

TEST(Scheduler, NoJobStartsOnceCancelled) {
    const std::vector<std::uint64_t> memory(6, 1);
    platform::CancelSource cancel;
    std::atomic<int> ran{0};
    std::vector<std::size_t> never;
    run_side_by_side(
        memory, {1, 0, &cancel},
        [&](std::size_t job) {
            ++ran;
            if (job == 1) cancel.cancel();
        },
        [&](std::size_t job) { never.push_back(job); });
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(never, (std::vector<std::size_t>{2, 3, 4, 5}));
}

}  // namespace
}  // namespace texmint::convert
