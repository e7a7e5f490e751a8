#include "search_run.h"

#include <QMetaObject>

#include <stdexcept>

#include "platform.h"

namespace pchdupes {

namespace {

// The bar needs no more than a few updates a second; the walk reports far
// more often than that on a fast disk.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

QString FromPath(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

SearchRun::SearchRun(TSearch& search, QObject* parent) : QObject(parent), search_(search), forwarder_(*this) {
  qRegisterMetaType<pchdupes::SearchProgress>();
  search_.SetObserver(&forwarder_);
}

SearchRun::~SearchRun() {
  Wait();
  search_.SetObserver(nullptr);
}

void SearchRun::Start(std::string root, bool recursive) {
  if (running_) return;
  running_ = true;
  failure_ = nullptr;
  thread_ = std::thread([this, root = std::move(root), recursive] { Work(root, recursive); });
}

void SearchRun::Wait() {
  if (thread_.joinable()) thread_.join();
}

void SearchRun::SetStatusHook(StatusHook hook) {
  std::lock_guard lock(hookMutex_);
  statusHook_ = std::move(hook);
}

void SearchRun::Work(const std::string& root, bool recursive) {
  std::exception_ptr failure;
  try {
    // Cleared first, so that no failure leaves the last run's lists behind.
    search_.Clear();
    // A root that is not there would only give empty reports in place of
    // the last ones; say so instead and leave them.
    if (!root.empty() && !platform::IsDirectory(root)) {
      throw std::runtime_error("The patch root directory \"" + root + "\" does not exist or is not a folder.");
    }
    search_.FindPatches(root, recursive);
    search_.CompareAll(fast_.load());
  } catch (...) {
    failure = std::current_exception();
  }
  // Back on the owner's thread; dropped if the owner is gone by then.
  QMetaObject::invokeMethod(this, [this, failure] { Ended(failure); }, Qt::QueuedConnection);
}

void SearchRun::Ended(std::exception_ptr failure) {
  Wait();
  running_ = false;
  failure_ = failure;
  emit Finished();
}

void SearchRun::Forwarder::Status(std::string_view line) {
  emit run_.StatusChanged(FromPath(line));
  StatusHook hook;
  {
    std::lock_guard lock(run_.hookMutex_);
    hook = run_.statusHook_;
  }
  if (hook) hook(line);
}

void SearchRun::Forwarder::Pair(std::string_view first, std::string_view second) {
  emit run_.PairChanged(FromPath(first), FromPath(second));
}

void SearchRun::Forwarder::Progress(const SearchProgress& progress) {
  const auto now = std::chrono::steady_clock::now();
  const bool finished = progress.phase == SearchPhase::Comparing && progress.done == progress.total;
  if (progress.phase == lastPhase_ && !finished && now - lastProgress_ < kProgressInterval) return;
  lastPhase_ = progress.phase;
  lastProgress_ = now;
  emit run_.ProgressChanged(progress);
}

}  // namespace pchdupes
