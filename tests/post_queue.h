// The window's thread, for tests of what runs on a worker: what the worker
// posts waits here until the test runs it, on the test's own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "main_window_model.h"

namespace pchdupes::testing {

class PostQueue {
public:
  app::PostToWindow Poster() {
    return [this](std::function<void()> call) {
      {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
      }
      posted_.notify_all();
    };
  }
  // Runs posted calls until `done` holds.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return !calls_.empty(); });
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
  }

private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace pchdupes::testing
