// Reading the patch files on every core while they are still being found.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "find/sorted_list.h"
#include "find/walk.h"
#include "read/section_set.h"

namespace pchdupes {

struct LoadOutcome {
  std::vector<TPatchEntry> patches;  // each with its Filter set, holding only those sections
  TSortKeys patchKeys;               // the sort keys of their paths, in the same order
  std::vector<std::string> errors;   // the paths that failed to load
  std::vector<TFailure> failures;    // why each of them failed
};

// Reads the files handed to it with TPatch::CreateKeeping, keeping the
// sections of `filter`, and makes the sort keys of their paths in `order`
// (which must outlive the loader), on threads of its own, so that the walk can go on
// listing folders meanwhile. A file that cannot be read or is rejected goes
// to the errors; any other failure (out of memory, say) stops the loading and
// is rethrown by Finish. The order of either list is not the order of the
// files. Every call comes from the thread that made the loader.
class TPatchLoader {
public:
  TPatchLoader(TSectionSet filter, const PathOrder& order);
  TPatchLoader(const TPatchLoader&) = delete;
  TPatchLoader& operator=(const TPatchLoader&) = delete;
  // Stops the reading, if still going, and waits for the threads.
  ~TPatchLoader();

  // Hands `files` over to be read, leaving it empty.
  void Add(std::vector<FoundFile>& files);

  std::size_t Added() const { return added_; }
  std::size_t Read() const { return read_.load(std::memory_order_relaxed); }
  std::size_t Failed() const { return failed_.load(std::memory_order_relaxed); }

  // Waits until every file handed over is read. `onTick` runs on the calling
  // thread at least every 100 ms meanwhile, with the counts so far, and once
  // at the end.
  LoadOutcome Finish(const std::function<void(std::size_t read, std::size_t failed)>& onTick);

private:
  struct Results {
    std::vector<TPatchEntry> patches;
    TSortKeys patchKeys;
    std::vector<std::string> errors;
    std::vector<TFailure> failures;  // of each error
  };
  void Work(Results& results);
  void Failed(Results& results, std::string&& path, const TFailure& why);
  void Stop();

  const TSectionSet filter_;
  const PathOrder& order_;
  std::size_t added_ = 0;
  std::atomic<std::size_t> read_{0};
  std::atomic<std::size_t> failed_{0};

  std::mutex mutex_;
  std::condition_variable wake_;  // files to read, the end of them, or a stop
  std::condition_variable idle_;  // a thread has finished
  std::deque<FoundFile> queue_;
  bool closed_ = false;
  bool stop_ = false;
  std::size_t running_ = 0;
  std::exception_ptr fatal_;

  std::vector<Results> results_;
  // Last, so the threads are joined before anything they use goes.
  std::vector<std::jthread> threads_;
};

}  // namespace pchdupes
