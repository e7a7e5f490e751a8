// A presenter's long work, one piece at a time, on a thread of its own.
// What the core reports meanwhile (status lines, progress) and how the work
// ended reach the presenter on its window's thread, through the window's
// post; once the worker is gone, with the presenter that holds it, nothing
// posted earlier reaches anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/search_observer.h"
#include "failure_text.h"
#include "main_window_model.h"

namespace pchdupes::app {

// `Outcome` holds what work came to, and a std::string: the message of why
// it failed.
template <class Outcome>
class Worker {
public:
  using Work = std::function<Outcome(SearchObserver& observer, const std::atomic<bool>& stop)>;
  // What the window's thread is told.
  struct Listener {
    // Work starts (true, on the thread that starts it), or could not.
    std::function<void(bool running)> running;
    std::function<void(const std::string& line)> status;
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // The outcome is the listener's to take.
    std::function<void(Outcome& outcome)> ended;
  };

  Worker(PostToWindow post, Listener listener)
      : post_(std::move(post)), listener_(std::move(listener)), alive_(std::make_shared<Worker*>(this)) {}
  // Stops work in progress and waits for it.
  ~Worker() {
    Stop();
    Wait();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts `work` once the last has ended. Throws when no thread can start.
  void Start(Work work) {
    Wait();
    stop_.store(false);
    running_ = true;
    listener_.running(true);
    try {
      thread_ = std::thread([this, work = std::move(work)] { Run(work); });
    } catch (...) {
      running_ = false;
      listener_.running(false);
      throw;
    }
  }
  // From the start until the listener is told how the work ended (on the
  // window's thread).
  bool Running() const { return running_; }
  // The work in progress ends at its next check.
  void Stop() { stop_.store(true); }
  bool StopAsked() const { return stop_.load(); }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

private:
  // On the worker's thread.
  void Run(const Work& work) {
    Forwarder forwarder(*this);
    Outcome outcome;
    try {
      outcome = work(forwarder, stop_);
    } catch (...) {
      outcome = FailureText(std::current_exception());
    }
    Post([outcome = std::move(outcome)](Worker& worker) mutable {
      worker.running_ = false;
      worker.listener_.ended(outcome);
    });
  }

  class Forwarder : public SearchObserver {
  public:
    explicit Forwarder(Worker& worker) : worker_(worker) {}
    void Status(std::string_view line) override {
      worker_.Post([text = std::string(line)](Worker& worker) { worker.listener_.status(text); });
    }
    void Progress(const SearchProgress& progress) override {
      worker_.Post([done = progress.done, total = progress.total](Worker& worker) {
        if (worker.running_) worker.listener_.progress(done, total);
      });
    }

  private:
    Worker& worker_;
  };

  // `action` runs on the window's thread, while the worker is there.
  void Post(std::function<void(Worker&)> action) {
    std::weak_ptr<Worker*> alive = alive_;
    post_([alive = std::move(alive), action = std::move(action)] {
      if (const auto worker = alive.lock()) action(**worker);
    });
  }

  PostToWindow post_;
  Listener listener_;
  bool running_ = false;  // on the window's thread
  std::shared_ptr<Worker*> alive_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// A listener that shows the work on `view`: while it runs, with its
// progress and status lines; `ended` is told how it ended.
template <class Outcome, class View>
typename Worker<Outcome>::Listener ShowingOn(View& view, std::function<void(Outcome& outcome)> ended) {
  typename Worker<Outcome>::Listener listener;
  listener.running = [&view](bool running) {
    view.ShowRunning(running);
    if (running) view.ShowProgress(0, 0);
  };
  listener.status = [&view](const std::string& line) { view.ShowStatus(line); };
  listener.progress = [&view](std::uint64_t done, std::uint64_t total) { view.ShowProgress(done, total); };
  listener.ended = std::move(ended);
  return listener;
}

}  // namespace pchdupes::app
