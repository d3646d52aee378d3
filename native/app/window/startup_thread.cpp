#include "app/window/startup_thread.h"

#include <pthread.h>

#include <cassert>
#include <optional>
#include <string>

namespace texmint::app {
namespace {

struct ThreadJob {
    const std::function<void()>* work;
    std::string name;
};

void* run_job(void* data) {
    auto* job = static_cast<ThreadJob*>(data);
    pthread_setname_np(pthread_self(), job->name.c_str());
    (*job->work)();
    return nullptr;
}

}  // namespace

Status run_on_own_thread(const std::function<void()>& work, std::size_t stack_bytes,
                         std::string_view name) {
    assert(name.size() <= 15);
    ThreadJob job{&work, std::string(name)};
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0;
    if (started) {
        started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                  pthread_create(&thread, &attributes, run_job, &job) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) return make_error("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    return Done{};
}

Result<AppContext> build_context_on_startup_thread() {
    std::optional<Result<AppContext>> built;
    const auto thread = run_on_own_thread([&] { built.emplace(build_context()); },
                                          kStartupStackBytes, kStartupThreadName);
    if (!thread) return thread.failure();
    if (!built->ok()) {
        return make_error("the generated application context failed during creation: " +
                          built->error());
    }
    return std::move(*built).value();
}

}  // namespace texmint::app
