// Running the textures of a batch side by side: at most `workers` at once, and no more at
// once than their memory estimates fit into the budget (a texture bigger than the whole
// budget runs alone). Jobs start in the order given (the driver gives the biggest first);
// once the cancellation is raised no further job starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/cancel.h"

namespace texmint::convert {

struct Schedule {
    unsigned workers = 1;
    std::uint64_t memory_budget = 0;  // bytes; 0: no limit
    const platform::CancelSource* cancel = nullptr;
};

// Calls `run(i)` for every i of `memory` (the estimate of job i) on the schedule's threads, and
// `never_started(i)` (on the calling thread, after the others have ended) for each job that did
// not start because the cancellation was raised. Returns when every started job has ended.
void run_side_by_side(const std::vector<std::uint64_t>& memory, const Schedule& schedule,
                      const std::function<void(std::size_t)>& run,
                      const std::function<void(std::size_t)>& never_started);

// The number of cores, and half of the physical memory: the defaults of a batch.
unsigned default_workers();
std::uint64_t default_memory_budget();

}  // namespace texmint::convert
