// Runs a resolve or an undo on a thread of its own, so that the results
// window stays live and can stop it. What the core reports arrives as
// signals in the thread that owns this object.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "base/search_observer.h"
#include "resolve/resolve.h"
#include "resolve/undo.h"

namespace pchdupes::results {

class ResolveRun : public QObject {
  Q_OBJECT

public:
  explicit ResolveRun(QObject* parent = nullptr);
  // Stops a run in progress and waits for it.
  ~ResolveRun() override;

  // Starts a resolve of `plan` into a new journal at `journalPath`, or an
  // undo of the journal. Ignored while a run is going.
  void StartResolve(TResolvePlan plan, TResolveTarget target, TResolveContext context, TJournalHeader header,
                    std::string journalPath);
  void StartUndo(std::string journalPath);
  bool Running() const { return running_; }
  // Asks the run to stop after the move in hand; it ends with Finished.
  void Stop() { stop_.store(true); }

  // What the last run came to: a TResolveResult or a TUndoResult, or the
  // message of what kept it from starting (the journal could not be made,
  // say).
  using Outcome = std::variant<std::monostate, TResolveResult, TUndoResult, QString>;
  const Outcome& LastOutcome() const { return outcome_; }
  const std::string& JournalPath() const { return journalPath_; }

signals:
  void StatusChanged(const QString& line);
  void ProgressChanged(qulonglong done, qulonglong total);
  void Finished();

private:
  class Forwarder : public SearchObserver {
  public:
    explicit Forwarder(ResolveRun& run) : run_(run) {}
    void Status(std::string_view line) override;
    void Progress(const SearchProgress& progress) override;

  private:
    ResolveRun& run_;
  };

  template <class Work>
  void Start(Work work);
  void Ended(Outcome outcome);

  Forwarder forwarder_;
  std::thread thread_;
  bool running_ = false;
  std::atomic<bool> stop_{false};
  Outcome outcome_;
  std::string journalPath_;
};

}  // namespace pchdupes::results
