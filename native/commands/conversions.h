// The conversions running in this process, so that cancel_conversion can stop them. The face
// that serves the commands (the window, or the command line) owns one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cancel.h"

namespace texmint::commands {

class Conversions {
  public:
    // A conversion that runs while this lives.
    class Running {
      public:
        explicit Running(Conversions& owner) : owner_(owner), cancel_(owner.add()) {}
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ~Running() { owner_.finish(cancel_); }
        const platform::CancelSource& cancel() const { return *cancel_; }

      private:
        Conversions& owner_;
        std::shared_ptr<platform::CancelSource> cancel_;
    };

    // Raises the cancellation of every running conversion; true when there was one.
    bool cancel_all();

    // The face is closing: cancels every running one, and every one that starts from now on
    // starts cancelled.
    void close();

    // Waits until no conversion runs, at most `limit`; true when none runs.
    bool wait_idle(std::chrono::milliseconds limit);

  private:
    std::shared_ptr<platform::CancelSource> add();
    void finish(const std::shared_ptr<platform::CancelSource>& cancel);

    std::mutex lock_;
    std::condition_variable idle_;
    std::vector<std::shared_ptr<platform::CancelSource>> running_;
    bool closed_ = false;
};

}  // namespace texmint::commands
