// The start-up thread: the application context is built on a thread of its own with an
// 8 MiB stack, named for the purpose, while the main thread waits for it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "app/window/context.h"
#include "platform/result.h"

namespace texmint::app {

inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;
inline constexpr std::string_view kStartupThreadName = "texmint-startup";

// Runs `work` on a new thread with the given stack size and name (at most 15 characters)
// and waits for it. Fails with "unable to create thread with 8MiB stack" when the thread
// cannot be created.
Status run_on_own_thread(const std::function<void()>& work, std::size_t stack_bytes,
                         std::string_view name);

// Builds the context on the start-up thread. The error is the line to print: the thread
// message above, or that the generated application context failed during creation.
Result<AppContext> build_context_on_startup_thread();

}  // namespace texmint::app
