// "Import a pack ...", without a toolkit: which pack (a folder or an
// archive), into which library and which folder inside it, the check of
// every pack patch against the library on a worker, the list of what each
// one is with the ticks of those to copy, the comparison of a row with the
// library patch it names, the copy on a worker, and Undo of the copy. The
// Qt and the Win32 import windows each hold one and show what it says
// through ImportWorkflowView.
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
#include <vector>

#include "action_end.h"
#include "comparison_text.h"
#include "import/import.h"
#include "main_window_model.h"
#include "read/section_set.h"
#include "resolve/undo.h"
#include "worker.h"

namespace pchdupes::app {

// What the main window hands an import as it opens: the pack (empty when
// none was dropped or given), the library (the root field's folder) and the
// comparison its sections and "Similar within" (0: off, and the share of
// lines it allows) make.
struct ImportStart {
  std::string pack;
  std::string library;
  TSectionSet sections;
  std::size_t similarLines = 0;
  std::size_t similarShare = kDefaultSimilarShare;
};

// "new", "already there", "variant", "repeat", "failed", "unsafe".
std::string PackClassText(PackClass kind);

// The core's steps an import runs on its worker; the core's own unless a
// test puts others in place.
struct ImportSteps {
  std::function<TTriage(const TImportOptions&, SearchObserver*, const std::atomic<bool>&)> triage;
  std::function<TImportResult(const TTriage&, const TImportCopyOptions&, SearchObserver*, const std::atomic<bool>&)>
      copy;
  std::function<TUndoResult(const std::string& journal, SearchObserver*, const std::atomic<bool>&)> undo;
  // A new journal's path in a folder.
  std::function<std::string(const std::string& folder)> journalPath;
};
ImportSteps CoreImportSteps();

// One pack patch as the list shows it.
struct ImportRow {
  PackClass kind = PackClass::New;
  std::string kindText;
  std::string path;     // inside the pack, shown with VisibleText
  // The library patch it names (from the library's folder), or for a
  // repeat the pack's earlier patch; empty for none.
  std::string names;
  // "identical", "the same sound", "2 lines apart", or why it failed or is unsafe.
  std::string detail;
  bool tickable = false;
  std::string whyNot;   // why it cannot be ticked; empty for one that can
};

// What a window shows and asks. Every call comes on the window's thread.
class ImportWorkflowView {
public:
  virtual ~ImportWorkflowView() = default;

  virtual void ShowStatus(const std::string& line) = 0;
  // Work starts on the worker (true: the fields and the buttons that act
  // off, the progress bar and Stop shown) or has ended (false).
  virtual void ShowRunning(bool running) = 0;
  // `total` 0: how much there is, is not known yet.
  virtual void ShowProgress(std::uint64_t done, std::uint64_t total) = 0;
  // The rows, their ticks, the counts or the copy button's text changed.
  virtual void ListChanged() = 0;
  // The fields (pack, library, folder) changed from the workflow's side.
  virtual void FieldsChanged() = 0;
  // The summary of a copy or an undo that left some patches out.
  virtual void ShowProblems(const ActionEnd& end) = 0;
  // A question before the copy; true to go ahead.
  virtual bool AskToGoAhead(const std::string& caption, const std::string& question) = 0;
};

class ImportWorkflow {
public:
  ImportWorkflow(ImportWorkflowView& view, PostToWindow post);
  // Stops work in progress and waits for it.
  ~ImportWorkflow();
  ImportWorkflow(const ImportWorkflow&) = delete;
  ImportWorkflow& operator=(const ImportWorkflow&) = delete;

  // The window opens, with the main window's sections and "Similar
  // within", its root field's folder as the library the first time, and
  // the pack when one was dropped or given (a new one drops the list).
  void Begin(const ImportStart& start);

  const std::string& Pack() const { return pack_; }
  // A new pack also makes the folder the pack's name without its extension,
  // unless the user has typed one.
  void SetPack(std::string pack);
  const std::string& Library() const { return library_; }
  void SetLibrary(std::string library);
  // The folder inside the library the patches are copied into.
  const std::string& Folder() const { return folder_; }
  void SetFolder(std::string folder);
  TSectionSet Sections() const { return sections_; }
  std::size_t SimilarLines() const { return similarLines_; }
  // "Comparing 6 sections, variants within 2 lines." for the window's heading.
  std::string ComparisonLine() const;

  // Where the copies' journals go; by default "journals" in the per-user
  // data folder, beside those of the moves.
  void SetJournalFolder(std::string folder) { journalFolder_ = std::move(folder); }
  void SetSteps(ImportSteps steps) { steps_ = std::move(steps); }

  bool Running() const { return worker_.Running(); }
  bool CanCheck() const { return !worker_.Running() && !pack_.empty() && !library_.empty(); }
  // "Check": the pack against the library, on the worker.
  void Check();

  // The list of the last check.
  std::size_t RowCount() const { return rows_.size(); }
  const ImportRow& Row(std::size_t row) const { return rows_.at(row); }
  bool Ticked(std::size_t row) const { return row < ticked_.size() && ticked_[row]; }
  // Ticks or unticks a row; a row that cannot be ticked stays as it is and
  // the status line says why. False when nothing changed.
  bool SetTicked(std::size_t row, bool ticked);
  std::size_t TickedCount() const;
  // "3 new, 1 already there, 2 variants, ..." (only the classes there are).
  std::string CountsText() const;
  // "Copy N into the library", N the ticked rows.
  std::string CopyText() const;
  bool CanCopy() const { return !worker_.Running() && TickedCount() > 0; }
  // Asks once, then copies the ticked patches on the worker.
  void Copy();
  bool CanUndo() const { return !worker_.Running() && !undoJournal_.empty(); }
  void Undo();
  // The work in progress ends at its next check.
  void Stop() { worker_.Stop(); }
  void Wait();

  // The comparison a row's pane shows: the pack patch (A) against the
  // library patch it names, or a repeat's earlier pack patch (B); nothing
  // for a row that names none.
  struct Comparison {
    PatchSource a;
    PatchSource b;
  };
  std::optional<Comparison> ComparisonOf(std::size_t row) const;
  // The same as text, for a window that shows it in a text box.
  std::string ComparisonTextOf(std::size_t row) const;

  // Called on the worker at `point` ("check", "copy", "undo") before the
  // core starts, so that a test can hold the work there.
  using WorkerHook = std::function<void(std::string_view point)>;
  void SetWorkerHook(WorkerHook hook) { hook_ = std::move(hook); }

private:
  enum class Job { Checking, Copying, Undoing };
  struct Checked {
    std::shared_ptr<const TTriage> triage;
  };
  using Outcome = std::variant<std::monostate, Checked, TImportResult, TUndoResult, std::string>;
  using Work = Worker<Outcome>::Work;

  void Start(Job job, Work work);
  void Ended(Outcome outcome);
  void Show(Outcome outcome);
  void ShowList(std::shared_ptr<const TTriage> triage);
  void DropList();
  void Summarise(std::string title, std::string status, const std::vector<std::string>& problems);
  void Hook(std::string_view point) const;
  PatchSource PackSource(const TPackPatch& patch) const;
  std::string LibraryPath(const std::string& named) const;

  ImportWorkflowView& view_;

  std::string pack_;
  std::string library_;
  std::string folder_;
  bool folderTyped_ = false;
  TSectionSet sections_;
  std::size_t similarLines_ = 0;
  std::size_t similarShare_ = kDefaultSimilarShare;
  std::string journalFolder_;
  ImportSteps steps_;

  std::shared_ptr<const TTriage> triage_;
  std::vector<ImportRow> rows_;
  std::vector<bool> ticked_;
  std::string undoJournal_;

  Job job_ = Job::Checking;
  std::string journalPath_;
  WorkerHook hook_;
  // Last: it ends the work, which uses the rest, before they go.
  Worker<Outcome> worker_;
};

}  // namespace pchdupes::app
