// Runs one search (clear, walk, compare) on a thread of its own, so the
// window stays live however long the walk or the pass takes. What the search
// reports arrives as signals in the thread that owns this object; the worker
// never touches a widget. While a run is going, the TSearch belongs to the
// worker: the owner may only call its Abort().
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "search.h"
#include "search_observer.h"

Q_DECLARE_METATYPE(pchdupes::SearchProgress)

namespace pchdupes {

class SearchRun : public QObject {
  Q_OBJECT

public:
  explicit SearchRun(TSearch& search, QObject* parent = nullptr);
  // Waits for a run in progress to end.
  ~SearchRun() override;

  // Starts a run over `root`. The fast option is read when the comparison
  // pass starts, not now. Ignored while a run is going.
  void Start(std::string root, bool recursive);
  bool Running() const { return running_; }
  // Blocks until the run in progress, if any, has ended.
  void Wait();

  // The fast option, as the pass will read it.
  void SetFast(bool fast) { fast_.store(fast); }

  // What the last run threw, if anything; taken once.
  std::exception_ptr TakeFailure() { return std::exchange(failure_, nullptr); }

  // Called on the worker thread after each status line has been sent, so a
  // test can hold the run at a known point.
  using StatusHook = std::function<void(std::string_view line)>;
  void SetStatusHook(StatusHook hook);

signals:
  void StatusChanged(const QString& line);
  void PairChanged(const QString& first, const QString& second);
  void ProgressChanged(const pchdupes::SearchProgress& progress);
  // The run has ended; the thread is joined and TakeFailure tells how.
  void Finished();

private:
  // Turns the search's calls, made on the worker thread, into signals.
  class Forwarder : public SearchObserver {
  public:
    explicit Forwarder(SearchRun& run) : run_(run) {}
    void Status(std::string_view line) override;
    void Pair(std::string_view first, std::string_view second) override;
    void Progress(const SearchProgress& progress) override;

  private:
    SearchRun& run_;
    std::chrono::steady_clock::time_point lastProgress_{};
    SearchPhase lastPhase_ = SearchPhase::Finding;
  };

  void Work(const std::string& root, bool recursive);
  void Ended(std::exception_ptr failure);

  TSearch& search_;
  Forwarder forwarder_;
  std::thread thread_;
  bool running_ = false;
  std::atomic<bool> fast_{false};
  std::exception_ptr failure_;
  std::mutex hookMutex_;
  StatusHook statusHook_;
};

}  // namespace pchdupes
