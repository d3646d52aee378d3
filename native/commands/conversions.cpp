#include "commands/conversions.h"

#include <algorithm>

namespace texmint::commands {

std::shared_ptr<platform::CancelSource> Conversions::add() {
    auto cancel = std::make_shared<platform::CancelSource>();
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_) cancel->cancel();
    running_.push_back(cancel);
    return cancel;
}

void Conversions::close() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    for (const auto& cancel : running_) cancel->cancel();
}

bool Conversions::cancel_all() {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& cancel : running_) cancel->cancel();
    return !running_.empty();
}

bool Conversions::wait_idle(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(lock_);
    return idle_.wait_for(lock, limit, [this] { return running_.empty(); });
}

void Conversions::finish(const std::shared_ptr<platform::CancelSource>& cancel) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        running_.erase(std::remove(running_.begin(), running_.end(), cancel), running_.end());
    }
    idle_.notify_all();
}

}  // namespace texmint::commands
