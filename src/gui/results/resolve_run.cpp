/*
 * Runs one resolve or undo at a time on a thread of its own. Start joins any thread left over,
 * resets the stop flag and the outcome, and then runs the work. Any exception the work throws
 * becomes a QString outcome. The end is queued back to Ended on the owner's thread, which joins
 * the thread, keeps the outcome and emits Finished. The Forwarder passes the core's status lines
 * and progress on as this object's signals.
 */
#include "resolve_run.h"

#include <QMetaObject>

#include <exception>

namespace pchdupes::results {

ResolveRun::ResolveRun(QObject* parent) : QObject(parent), forwarder_(*this) {}

// Asks the work to stop after the move in hand, then waits for it, so the thread never outlives
// the object it reports to.
ResolveRun::~ResolveRun() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

template <class Work>
void ResolveRun::Start(Work work) {
  // A start while a run is going is ignored.
  if (running_) return;
  // Assigning to a std::thread that is still joinable ends the program with std::terminate, so any
  // thread left joinable is joined before the new one is made.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  stop_.store(false);
  outcome_ = std::monostate{};
  thread_ = std::thread([this, work = std::move(work)]() mutable {
    Outcome outcome;
    try {
      outcome = work();
    } catch (const std::exception& e) {
      outcome = QString::fromUtf8(e.what());
    } catch (...) {
      outcome = QStringLiteral("An unexpected failure ended the work.");
    }
    // Back on the owner's thread; dropped if the owner is gone by then.
    QMetaObject::invokeMethod(this, [this, outcome = std::move(outcome)]() mutable { Ended(std::move(outcome)); },
                              Qt::QueuedConnection);
  });
}

void ResolveRun::StartResolve(TResolvePlan plan, TResolveTarget target, TResolveContext context,
                              TJournalHeader header, std::string journalPath) {
  journalPath_ = journalPath;
  Start([this, plan = std::move(plan), target = std::move(target), context = std::move(context),
         header = std::move(header), journalPath = std::move(journalPath)]() -> Outcome {
    // When the journal cannot be created and Create throws, the catch in Start turns the message
    // into the QString outcome.
    TJournalWriter journal = TJournalWriter::Create(journalPath, header);
    return Resolve(plan, target, context, journal, &forwarder_, stop_);
  });
}

void ResolveRun::StartUndo(std::string journalPath) {
  journalPath_ = journalPath;
  Start([this, journalPath = std::move(journalPath)]() -> Outcome { return Undo(journalPath, &forwarder_, stop_); });
}

void ResolveRun::Ended(Outcome outcome) {
  // The work queued this call as its last step, so this join waits at most for the thread to
  // return.
  if (thread_.joinable()) thread_.join();
  running_ = false;
  outcome_ = std::move(outcome);
  emit Finished();
}

void ResolveRun::Forwarder::Status(std::string_view line) {
  emit run_.StatusChanged(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

void ResolveRun::Forwarder::Progress(const SearchProgress& progress) {
  emit run_.ProgressChanged(progress.done, progress.total);
}

}  // namespace pchdupes::results
