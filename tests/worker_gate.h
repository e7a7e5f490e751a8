// Holds a workflow's worker at a named point until the test lets it go, so
// that a test can act while the work is known to be in progress.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace pchdupes::testing {

class Gate {
public:
  std::function<void(std::string_view)> At(std::string_view point) {
    return [this, point = std::string(point)](std::string_view reached) {
      if (reached != point) return;
      std::unique_lock lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    };
  }
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false, open_ = false;
};

}  // namespace pchdupes::testing
