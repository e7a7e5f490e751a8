// Acting on the marks of a results list, without a toolkit: Mark by rule,
// the moves to the Trash or into a folder, and Undo. Each asks first, runs
// on a worker thread with its progress and Stop, and ends on the window's
// thread with a status line, the patches it left where they were, and the
// list as it now is. The Qt and the Win32 Results windows each hold one per
// list and show what it says through MoveWorkflowView; the command line's
// resolve starts its moves through MakeMoveJob and RunMove, so that every
// journal begins the same way whoever wrote it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <utility>
#include <vector>

#include "action_end.h"
#include "base/search_observer.h"
#include "main_window_model.h"
#include "read/section_set.h"
#include "resolve/journal.h"
#include "resolve/resolve.h"
#include "resolve/resolve_plan.h"
#include "resolve/undo.h"
#include "results_model.h"
#include "worker.h"

namespace pchdupes::app {

// A move ready to run: the plan with absolute paths, where it goes, and the
// journal's place and first line.
struct MoveJob {
  TResolvePlan plan;
  TResolveTarget target;
  TResolveContext context;
  TJournalHeader header;
  std::string journalPath;
};

// The move of `plan` to `target` for a search of `root` that compared
// `sections` (`sectionWords` as the journal names them), `report` the
// report it came from (absolute) or empty, into a new journal at
// `journalPath`. Paths given from the working folder are made absolute: the
// journal must name the files wherever undo runs from. The header's time is
// now.
MoveJob MakeMoveJob(TResolvePlan plan, TResolveTarget target, const std::string& root, TSectionSet sections,
                    std::vector<std::string> sectionWords, std::string report, std::string journalPath);
// The section words a journal names for `sections`.
std::vector<std::string> JournalSectionWords(TSectionSet sections);

// Makes the journal and carries out the move. Throws (EInOutError) when the
// journal cannot be made; then nothing has moved.
TResolveResult RunMove(const MoveJob& job, SearchObserver* observer, const std::atomic<bool>& stop);

// Why `folder` (absolute) cannot be a move's target: a file where it or a
// folder above it should be ("not a folder", "F is a file, not a folder"),
// or nothing. A folder not there yet can be: the move makes it.
std::string TargetFolderProblem(const std::string& folder);

// What Mark by rule applies. Only members under one of `onlyUnder` (when
// there are any) may be marked; every other member stays, as a protected
// one does.
struct MarkRules {
  std::vector<KeepRule> rules{KeepRule::First};
  std::vector<std::string> protectedFolders;
  bool includeAllComparedMissing = false;
  std::vector<std::string> onlyUnder;
};
// The rules Mark by rule starts from: of similar patches the newest
// version stays; of duplicates the first in the list.
MarkRules DefaultMarkRules(bool similar);
// The rules a Mark by rule dialog lists, in its order, each with whether it
// is ticked: the chosen ones first, in their order, then the others in the
// usual one. First, the last word of every choice, is not listed.
std::vector<std::pair<KeepRule, bool>> RuleList(const std::vector<KeepRule>& chosen);

// Asking before a move: the caption, the question and its details, and the
// buttons' texts; `moveShown` is empty unless moving only the marked
// patches the filter shows is offered.
struct MoveQuestionText {
  std::string caption;
  std::string question;
  std::string details;
  std::string moveAll;
  std::string moveShown;
};
enum class MoveAnswer { Cancel, All, ShownOnly };


// What a window shows and asks. Every call comes on the window's thread.
class MoveWorkflowView {
public:
  virtual ~MoveWorkflowView() = default;

  virtual void ShowStatus(const std::string& line) = 0;
  // Work starts on the worker (true: the buttons that act and the list off,
  // the progress bar and Stop shown) or has ended (false).
  virtual void ShowRunning(bool running) = 0;
  // `total` 0: how much there is, is not known yet.
  virtual void ShowProgress(std::uint64_t done, std::uint64_t total) = 0;
  // The marks of any group may have changed.
  virtual void MarksChanged() = 0;
  // The list's groups are about to change, and have changed (after a move
  // or an undo).
  virtual void ListChanging() {}
  virtual void ListChanged() = 0;
  // Some patches were left where they were.
  virtual void ShowProblems(const ActionEnd& end) = 0;

  // The questions; nothing (or Cancel, or false) when the user said no.
  virtual std::optional<MarkRules> AskMarkRules(const MarkRules& current) = 0;
  // The folder to move into: a folder dialog opens in `startIn`; a field
  // to type it in starts with `offer`.
  virtual std::optional<std::string> AskFolder(const std::string& startIn, const std::string& offer) = 0;
  virtual bool AskToGoAhead(const std::string& caption, const std::string& question) = 0;
  virtual MoveAnswer AskToMove(const MoveQuestionText& question) = 0;
};

class MoveWorkflow {
public:
  // Acts on `model`'s marks; the captions say "similar patches" for a list
  // of them.
  MoveWorkflow(ResultsModel& model, MoveWorkflowView& view, PostToWindow post);
  // Stops work in progress and waits for it.
  ~MoveWorkflow();
  MoveWorkflow(const MoveWorkflow&) = delete;
  MoveWorkflow& operator=(const MoveWorkflow&) = delete;

  // The other list of the same search (the window's other tab): what a
  // move from this list takes away leaves it too, and comes back with the
  // move's undo (see ResultsModel::OtherMoveEnded). It must outlive this.
  // The view's ListChanging and ListChanged stand for both lists.
  void AlsoShownIn(ResultsModel& other) { other_ = &other; }

  // Where the journals go; by default "journals" in the per-user data folder.
  void SetJournalFolder(std::string folder) { journalFolder_ = std::move(folder); }
  const std::string& JournalFolder() const { return journalFolder_; }
  // Whether Mark by rule is offered (it is at first).
  void SetRulesOffered(bool offered) { rulesOffered_ = offered; }
  bool RulesOffered() const { return rulesOffered_; }
  // The rules the user chose last, or DefaultMarkRules for the list.
  MarkRules Rules() const { return rules_ ? *rules_ : DefaultMarkRules(model_.Groups().similar); }

  bool Running() const { return worker_.Running(); }
  bool CanMarkByRule() const { return !worker_.Running() && rulesOffered_ && model_.GroupCount() > 0; }
  bool CanActOnMarks() const { return !worker_.Running() && model_.MarkedCount() > 0; }
  bool CanUndo() const { return !worker_.Running() && model_.CanUndo(); }

  // Where the windows' folder dialogs open: the search's root, in full.
  std::string DialogFolder() const;
  // The folder a move is offered into: the root's parent, in full (the
  // root itself would be searched again).
  std::string FolderToOffer() const;

  // The buttons. Each does nothing while work goes on.
  void MarkByRule();
  void ClearMarks();
  void MoveToTrash() { Move(true); }
  void MoveToFolder() { Move(false); }
  void Undo();
  // The work in progress ends at its next check: a move or an undo keeps
  // what it has done, in the journal; Mark by rule marks nothing.
  void Stop() { worker_.Stop(); }
  // Blocks until the worker, if any, has ended.
  void Wait();

  // Called on the worker thread at `point` ("rules": after each batch of
  // groups Mark by rule has looked at; "move", "undo": before the core
  // starts), before the stop flag is looked at, so that a test can hold the
  // work there.
  using WorkerHook = std::function<void(std::string_view point)>;
  void SetWorkerHook(WorkerHook hook) { hook_ = std::move(hook); }

private:
  struct MarkStopped {};
  struct Marked {
    TResolvePlan plan;
    bool includeAllComparedMissing;
    std::uint64_t listVersion;
  };
  // How work ended: what it came to, or the message of why it failed.
  using Outcome = std::variant<std::monostate, TResolveResult, TUndoResult, Marked, MarkStopped, std::string>;
  using Work = Worker<Outcome>::Work;

  // What the worker does.
  enum class Job { Marking, Moving, Undoing };

  void Move(bool trash);
  void Start(Job job, Work work);
  void Ended(Outcome outcome);
  void Summarise(std::string title, const ResultsModel::Summary& summary);
  void Hook(std::string_view point) const;

  ResultsModel& model_;
  ResultsModel* other_ = nullptr;
  MoveWorkflowView& view_;

  std::string journalFolder_;
  bool rulesOffered_ = true;
  std::optional<MarkRules> rules_;

  Job job_ = Job::Moving;
  std::string journalPath_;
  WorkerHook hook_;
  // Last: it ends the work, which uses the rest, before they go.
  Worker<Outcome> worker_;
};

}  // namespace pchdupes::app
