#include "find/loader.h"

#include <algorithm>
#include <chrono>

#include "base/errors.h"
#include "find/fingerprint.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace pchdupes {

namespace {

// Files a thread takes at a time: few enough that a folder is shared out,
// enough that the lock is rarely taken.
constexpr std::size_t kTakeAtOnce = 16;

}  // namespace

TPatchLoader::TPatchLoader(TSectionSet filter, const PathOrder& order) : filter_(filter), order_(order) {
  platform::TuneHeapForSearch();
  const unsigned threadCount = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8);
  results_.resize(threadCount);
  running_ = threadCount;
  try {
    for (unsigned t = 0; t < threadCount; ++t) threads_.emplace_back([this, t] { Work(results_[t]); });
  } catch (...) {
    Stop();
    throw;
  }
}

TPatchLoader::~TPatchLoader() { Stop(); }

void TPatchLoader::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  threads_.clear();
}

void TPatchLoader::Add(std::vector<FoundFile>& files) {
  if (files.empty()) return;
  added_ += files.size();
  {
    std::lock_guard lock(mutex_);
    std::move(files.begin(), files.end(), std::back_inserter(queue_));
  }
  files.clear();
  wake_.notify_all();
}

void TPatchLoader::Work(Results& results) {
  // Each file is read into `reading` and only its compared sections are
  // kept, in `blocks`: a search holds the whole collection at once.
  // What the work on each patch needs is made here, handed to every call and
  // freed by this function as it returns, before the thread ends (not kept
  // in thread_locals: see TFingerprintState).
  TReadScratch reading;
  TFingerprintState hashing;
  TSortKeyScratch keying;
  platform::TextBlocks blocks;
  std::vector<FoundFile> taken;
  try {
    for (;;) {
      taken.clear();
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || closed_ || !queue_.empty(); });
        if (stop_ || queue_.empty()) break;
        const std::size_t n = std::min(kTakeAtOnce, queue_.size());
        std::move(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n), std::back_inserter(taken));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
      }
      for (FoundFile& file : taken) {
        try {
          // The patch takes the path; it stays in `file` for a file that fails.
          TPatchEntry entry(TPatch::CreateKeeping(std::move(file.path), file.kind, filter_, reading, blocks));
          entry.Fingerprint = FingerprintOf(*entry.Patch, hashing);
          entry.FingerprintFilter = filter_;
          entry.HasFingerprint = true;
          // Made here, on every core, the keys spare the sort most of its work.
          results.patchKeys.Add(order_, entry.Path(), keying);
          results.patches.push_back(std::move(entry));
          read_.fetch_add(1, std::memory_order_relaxed);
          platform::MarkHeapGrowthForHugePages();
        } catch (const EInOutError& error) {
          Failed(results, std::move(file.path), error.Facts());
        } catch (const ERejected& rejected) {
          Failed(results, std::move(file.path), rejected.Facts());
        }
      }
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    if (!fatal_) fatal_ = std::current_exception();
    stop_ = true;
    wake_.notify_all();
  }
  std::lock_guard lock(mutex_);
  --running_;
  idle_.notify_all();
}

void TPatchLoader::Failed(Results& results, std::string&& path, const TFailure& why) {
  results.failures.push_back(why);
  results.errors.push_back(std::move(path));
  failed_.fetch_add(1, std::memory_order_relaxed);
}

LoadOutcome TPatchLoader::Finish(const std::function<void(std::size_t read, std::size_t failed)>& onTick) {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
  {
    // The calling thread only watches, so that its ticks keep coming however
    // long one file takes.
    std::unique_lock lock(mutex_);
    while (running_ != 0) {
      if (idle_.wait_for(lock, std::chrono::milliseconds(50), [&] { return running_ == 0; })) break;
      lock.unlock();
      if (onTick) onTick(Read(), Failed());
      lock.lock();
    }
  }
  threads_.clear();
  if (fatal_) std::rethrow_exception(fatal_);

  LoadOutcome outcome;
  outcome.patches.reserve(Read());
  outcome.errors.reserve(Failed());
  outcome.failures.reserve(Failed());
  if (results_.size() == 1) outcome.patchKeys = std::move(results_.front().patchKeys);
  for (Results& results : results_) {
    std::move(results.patches.begin(), results.patches.end(), std::back_inserter(outcome.patches));
    if (results_.size() > 1) outcome.patchKeys.Append(results.patchKeys);
    std::move(results.errors.begin(), results.errors.end(), std::back_inserter(outcome.errors));
    std::move(results.failures.begin(), results.failures.end(), std::back_inserter(outcome.failures));
    results = Results{};
  }
  if (onTick) onTick(outcome.patches.size(), outcome.errors.size());
  return outcome;
}

}  // namespace pchdupes
