#include "loader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "errors.h"
#include "fingerprint.h"

namespace pchdupes {

LoadOutcome LoadPatches(std::vector<FoundFile> files, TSectionSet filter,
                        const std::function<void(std::size_t read, std::size_t failed)>& onTick) {
  const std::size_t count = files.size();
  std::vector<TPatchEntry> loaded(count);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{0};
  std::atomic<std::size_t> finished{0};
  std::atomic<bool> stop{false};
  std::exception_ptr fatal;
  std::mutex mutex;
  std::condition_variable done;

  auto work = [&] {
    // Each file is read into `scratch` and only its compared sections are
    // kept, in `blocks`: a search holds the whole collection at once.
    platform::TextBlocks scratch;
    platform::TextBlocks blocks;
    try {
      for (std::size_t i; !stop.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
        try {
          // The patch takes the path; it stays in `files` for a file that fails.
          TPatchEntry& entry = loaded[i];
          entry.Patch = TPatch::CreateKeeping(std::move(files[i].path), files[i].kind, filter, scratch, blocks);
          entry.Fingerprint = FingerprintOf(*entry.Patch);
          entry.FingerprintFilter = filter;
          entry.HasFingerprint = true;
        } catch (const EInOutError&) {
          failed.fetch_add(1, std::memory_order_relaxed);
        } catch (const EAbort&) {
          failed.fetch_add(1, std::memory_order_relaxed);
        }
        finished.fetch_add(1, std::memory_order_relaxed);
      }
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!fatal) fatal = std::current_exception();
      stop = true;
    }
  };

  // The calling thread only watches, so that its ticks keep coming however
  // long one file takes.
  const unsigned workerCount = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8);
  const std::size_t useful = std::min<std::size_t>(workerCount, count);
  std::atomic<std::size_t> running{useful};
  // Declared last, so the workers are joined before anything they use goes;
  // a failing tick stops them first.
  struct Workers {
    std::atomic<bool>& stop;
    std::vector<std::jthread> threads;
    ~Workers() {
      stop = true;
      threads.clear();
    }
  } workers{stop, {}};
  for (std::size_t w = 0; w < useful; ++w)
    workers.threads.emplace_back([&] {
      work();
      if (running.fetch_sub(1) == 1) {
        std::lock_guard lock(mutex);
        done.notify_all();
      }
    });
  {
    std::unique_lock lock(mutex);
    while (running.load() != 0) {
      done.wait_for(lock, std::chrono::milliseconds(50));
      if (running.load() == 0) break;
      lock.unlock();
      if (onTick) onTick(finished.load() - failed.load(), failed.load());
      lock.lock();
    }
  }
  workers.threads.clear();
  if (fatal) std::rethrow_exception(fatal);

  LoadOutcome outcome;
  outcome.errors.reserve(failed.load());
  outcome.patches.reserve(count - failed.load());
  for (std::size_t i = 0; i < count; ++i) {
    if (loaded[i].Patch)
      outcome.patches.push_back(std::move(loaded[i]));
    else
      outcome.errors.push_back(std::move(files[i].path));
  }
  if (onTick) onTick(outcome.patches.size(), outcome.errors.size());
  return outcome;
}

}  // namespace pchdupes
