/*
 * Drives the import window. The user sets a pack, a library and a target folder. Check runs the
 * triage on a worker, and ShowList turns its patches into rows with ticks. Copy hands only the
 * ticked patches to the core, together with a fresh journal path, and Undo replays the last
 * journal. Every long action goes through Start on worker_, and its outcome comes back through
 * Ended, where Show words it by outcome type and by job_. A new pack, library or comparison
 * setting drops the list, and so does each copy or undo. The setters and actions do nothing while
 * work runs.
 */
#include "import_workflow.h"

#include <algorithm>
#include <array>
#include <exception>

#include "base/paths.h"
#include "comparison_text.h"
#include "failure_text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "report/visible_text.h"
#include "results_model.h"

namespace pchdupes::app {

namespace {

// The order in which CountsText names the classes.
constexpr std::array kClassOrder = {PackClass::New,    PackClass::Variant, PackClass::Have,
                                    PackClass::Repeat, PackClass::Failed,  PackClass::Unsafe};

// The count comes before the word: (1, "patch", "patches") gives "1 patch", and 0 gives "0
// patches".
std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The pack's name without its folder and its extension: where its patches
// go in the library unless the user says otherwise.
std::string DefaultFolder(const std::string& pack) {
  // Trailing separators are removed first, so a path that ends in one still yields its last name;
  // then everything up to the last separator is erased.
  std::string name = pack;
  while (!name.empty() && platform::IsSeparator(name.back())) name.pop_back();
  const auto cut = std::find_if(name.rbegin(), name.rend(), platform::IsSeparator);
  name.erase(name.begin(), cut.base());
  // A folder keeps its name whole; "bank.v2.zip" loses only ".zip".
  if (!platform::IsDirectory(pack)) {
    const std::size_t dot = name.find_last_of('.');
    // With dot > 0, a name such as ".hidden" stays whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
  }
  return name;
}

// What a path the core gives names, as the list shows it: from the
// library's folder when it lies in it.
std::string FromLibrary(const std::string& path, const std::string& library) {
  std::string prefix = library;
  while (!prefix.empty() && platform::IsSeparator(prefix.back())) prefix.pop_back();
  // The path must run past the prefix and continue with a separator. So a library "lib" does not
  // strip "library2/x", and a path equal to the library is kept whole. Example: "lib", a separator
  // and "a.pch" gives "a.pch".
  if (!prefix.empty() && path.size() > prefix.size() + 1 && path.compare(0, prefix.size(), prefix) == 0 &&
      platform::IsSeparator(path[prefix.size()]))
    return path.substr(prefix.size() + 1);
  return path;
}

// Only New and Variant rows can be ticked. The other kinds carry whyNot, which SetTicked shows
// when the user tries to tick one. For a Repeat, `named` is a path inside the pack (ComparisonOf
// matches it against packPath), so it is shown without FromLibrary.
ImportRow RowOf(const TPackPatch& patch, const std::string& library) {
  ImportRow row;
  row.kind = patch.kind;
  row.kindText = PackClassText(patch.kind);
  row.path = VisibleText(patch.packPath);
  switch (patch.kind) {
    case PackClass::New:
      row.tickable = true;
      break;
    case PackClass::Variant:
      row.tickable = true;
      row.names = VisibleText(FromLibrary(patch.named, library));
      // For example, a distance of 3 gives "3 lines apart".
      row.detail = Plural(patch.distance, "line apart", "lines apart");
      break;
    case PackClass::Have:
      row.names = VisibleText(FromLibrary(patch.named, library));
      // A duplicate on the compared sections may still differ in the others.
      row.detail = patch.identical ? "identical" : "the same sound";
      row.whyNot = "the library has it already";
      break;
    case PackClass::Repeat:
      row.names = VisibleText(patch.named);
      row.detail = "the same sound";
      row.whyNot = "it repeats an earlier patch of the pack";
      break;
    case PackClass::Failed:
      row.detail = VisibleText(patch.reason);
      row.whyNot = "it could not be read as a patch";
      break;
    case PackClass::Unsafe:
      row.detail = VisibleText(patch.reason);
      row.whyNot = "it may not be written into the library";
      break;
  }
  return row;
}

}  // namespace

std::string PackClassText(PackClass kind) {
  switch (kind) {
    case PackClass::New: return "new";
    case PackClass::Have: return "already there";
    case PackClass::Variant: return "variant";
    case PackClass::Repeat: return "repeat";
    case PackClass::Failed: return "failed";
    case PackClass::Unsafe: return "unsafe";
  }
  // Reached only for a value outside the enumerators, and then the text is empty.
  return {};
}

// The steps call the core directly; the workflow only ever calls them through steps_.
ImportSteps CoreImportSteps() {
  ImportSteps steps;
  steps.triage = TriagePack;
  steps.copy = CopyIntoLibrary;
  steps.undo = pchdupes::Undo;
  steps.journalPath = [](const std::string& folder) { return NewImportJournalPath(folder, ""); };
  return steps;
}

// The journal folder lies under the user data folder. When the worker finishes, its outcome is
// passed to Ended.
ImportWorkflow::ImportWorkflow(ImportWorkflowView& view, PostToWindow post)
    : view_(view),
      journalFolder_(JoinPath(platform::UserDataFolder(kUserDataFolderName), "journals")),
      steps_(CoreImportSteps()),
      worker_(std::move(post), ShowingOn<Outcome>(view, [this](Outcome& outcome) { Ended(std::move(outcome)); })) {}

// Stop, then Wait, so running work ends before the members that its lambdas reach through `this`
// are destroyed.
ImportWorkflow::~ImportWorkflow() {
  worker_.Stop();
  worker_.Wait();
}

void ImportWorkflow::Wait() { worker_.Wait(); }

void ImportWorkflow::Begin(const ImportStart& start) {
  // Ignored while work runs, so the settings of a running job never change under it.
  if (worker_.Running()) return;
  // Another comparison makes the list out of date; the same one keeps it,
  // with its ticks, for a window opened again.
  if (start.sections != sections_ || start.similarLines != similarLines_ || start.similarShare != similarShare_)
    DropList();
  sections_ = start.sections;
  similarLines_ = start.similarLines;
  similarShare_ = start.similarShare;
  // The root field's folder at first; after that, the library the user chose here.
  if (library_.empty()) library_ = start.library;
  // The same pack keeps folderTyped_ and the list. A different one clears folderTyped_, so SetPack
  // takes the folder from the pack's name.
  if (!start.pack.empty() && start.pack != pack_) {
    folderTyped_ = false;
    SetPack(start.pack);
  }
  // Called even when nothing changed.
  view_.FieldsChanged();
}

void ImportWorkflow::SetPack(std::string pack) {
  if (worker_.Running() || pack == pack_) return;
  pack_ = std::move(pack);
  // A folder the user typed survives a change of pack.
  if (!folderTyped_) folder_ = DefaultFolder(pack_);
  DropList();
}

void ImportWorkflow::SetLibrary(std::string library) {
  if (worker_.Running() || library == library_) return;
  library_ = std::move(library);
  DropList();
}

void ImportWorkflow::SetFolder(std::string folder) {
  if (worker_.Running() || folder == folder_) return;
  folder_ = std::move(folder);
  folderTyped_ = true;
  // Where the copies go changes nothing of what the check found.
}

std::string ImportWorkflow::ComparisonLine() const {
  std::size_t count = 0;
  // Counts the slots in the set; 3 sections and 2 lines give "Comparing 3 sections, variants
  // within 2 lines."
  for (int slot = 0; slot < kSlotCount; ++slot) count += sections_.Contains(slot) ? 1 : 0;
  std::string line = "Comparing " + Plural(count, "section", "sections");
  line += similarLines_ == 0 ? std::string(", no variants looked for.")
                             : ", variants within " + Plural(similarLines_, "line", "lines") + ".";
  return line;
}

void ImportWorkflow::DropList() {
  // ListChanged fires only when there was something to drop, so repeated drops do not redraw the
  // list.
  const bool had = triage_ != nullptr || !rows_.empty();
  triage_.reset();
  rows_.clear();
  ticked_.clear();
  if (had) view_.ListChanged();
}

// rows_ and ticked_ run parallel to triage_->patches, index by index, and Copy relies on that.
// Each row starts ticked exactly when it can be ticked.
void ImportWorkflow::ShowList(std::shared_ptr<const TTriage> triage) {
  triage_ = std::move(triage);
  rows_.clear();
  ticked_.clear();
  for (const TPackPatch& patch : triage_->patches) {
    rows_.push_back(RowOf(patch, triage_->library));
    ticked_.push_back(rows_.back().tickable);
  }
  view_.ListChanged();
}

bool ImportWorkflow::SetTicked(std::size_t row, bool ticked) {
  // Returns false and changes nothing while work runs, for a row out of range, or when the row is
  // already in that state. An untickable row also gets false, after a status line saying why.
  if (worker_.Running() || row >= rows_.size() || ticked_[row] == ticked) return false;
  if (ticked && !rows_[row].tickable) {
    view_.ShowStatus(rows_[row].path + " cannot be copied: " + rows_[row].whyNot + ".");
    return false;
  }
  ticked_[row] = ticked;
  view_.ListChanged();
  return true;
}

std::size_t ImportWorkflow::TickedCount() const {
  return static_cast<std::size_t>(std::count(ticked_.begin(), ticked_.end(), true));
}

std::string ImportWorkflow::CountsText() const {
  // No rows with a triage means the check ran and found nothing; with no triage there is no text
  // at all. Example: "2 new, 3 variants, 1 already there." Only "variant" and "repeat" take a
  // plural s.
  if (rows_.empty()) return triage_ ? "The pack holds no patches." : std::string();
  std::string text;
  for (PackClass kind : kClassOrder) {
    const auto count = static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(), [kind](const ImportRow& row) { return row.kind == kind; }));
    if (count == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + " " + PackClassText(kind);
    if (count > 1 && kind == PackClass::Variant) text += "s";
    if (count > 1 && kind == PackClass::Repeat) text += "s";
  }
  return text + ".";
}

std::string ImportWorkflow::CopyText() const { return "Copy " + std::to_string(TickedCount()) + " into the library"; }

void ImportWorkflow::Hook(std::string_view point) const {
  if (hook_) hook_(point);
}

void ImportWorkflow::Start(Job job, Work work) {
  // The previous run is waited for before job_ is replaced, so Show words each outcome by the job
  // that produced it.
  worker_.Wait();
  job_ = job;
  worker_.Start(std::move(work));
}

void ImportWorkflow::Check() {
  if (!CanCheck()) return;
  // These checks run before DropList, so a bad field leaves the old list in place.
  if (!platform::IsDirectory(library_)) {
    view_.ShowStatus("Nothing was checked: the library " + VisibleText(library_) + " is not a folder.");
    return;
  }
  if (!platform::Status(pack_).exists) {
    view_.ShowStatus("Nothing was checked: the pack " + VisibleText(pack_) + " is not there.");
    return;
  }
  DropList();
  TImportOptions options;
  options.pack = pack_;
  options.library = library_;
  options.folder = folder_;
  options.sections = sections_;
  options.similarLines = similarLines_;
  options.similarShare = similarShare_;
  // Every row the pane compares, without reading the archive again.
  options.keepEveryArchivePatch = true;
  view_.ShowStatus("Checking " + VisibleText(pack_) + " against " + VisibleText(library_) + " ...");
  // The options and the triage step are copied into the lambda, so the worker runs with the values
  // that held when it started.
  Start(Job::Checking, [this, options, triage = steps_.triage](SearchObserver& observer,
                                                               const std::atomic<bool>& stop) -> Outcome {
    Hook("check");
    return Checked{std::make_shared<const TTriage>(triage(options, &observer, stop))};
  });
}

void ImportWorkflow::Copy() {
  // Without a check's list there is nothing to copy.
  if (!CanCopy() || !triage_) return;
  if (folder_.empty()) {
    view_.ShowStatus("Nothing was copied: name the folder inside the library that the patches go into.");
    return;
  }
  const std::size_t count = TickedCount();
  const std::string into = JoinPath(library_, folder_);
  // If the user agrees but work is running by then, the copy is also dropped.
  if (!view_.AskToGoAhead("Copy into the library", "Copy " + Plural(count, "patch", "patches") + " from " +
                                               VisibleText(pack_) + " into " + VisibleText(into) +
                                               "?\n\nNothing in the library is overwritten, and Undo takes "
                                               "the copies away again.") ||
      worker_.Running())
    return;
  // The journal folder and path are set up on this thread. Any failure is reported, and nothing is
  // copied.
  try {
    platform::MakeDirectories(journalFolder_);
  } catch (...) {
    view_.ShowStatus("Nothing was copied: " + FailureText(std::current_exception()));
    return;
  }
  try {
    // journalPath_ is kept so Undo can fall back to it when the result names no journal.
    journalPath_ = steps_.journalPath(journalFolder_);
  } catch (...) {
    view_.ShowStatus("Nothing was copied: " + FailureText(std::current_exception()));
    return;
  }
  // Only the ticked rows go to the copy, which takes every new and variant
  // patch it is given; the folder is the one the window shows now.
  auto chosen = std::make_shared<TTriage>(*triage_);
  chosen->folder = folder_;
  // The core's folder names are parted by '/', as the pack's are.
  std::replace_if(chosen->folder.begin(), chosen->folder.end(), platform::IsSeparator, '/');
  chosen->patches.clear();
  // Since ticked_ lines up with triage_->patches, the chosen patches keep the pack's order.
  for (std::size_t row = 0; row < triage_->patches.size(); ++row)
    if (ticked_[row]) chosen->patches.push_back(triage_->patches[row]);
  TImportCopyOptions options;
  options.journal = journalPath_;
  Start(Job::Copying, [this, chosen, options, copy = steps_.copy](SearchObserver& observer,
                                                                  const std::atomic<bool>& stop) -> Outcome {
    Hook("copy");
    return copy(*chosen, options, &observer, stop);
  });
}

void ImportWorkflow::Undo() {
  if (!CanUndo()) return;
  // The journal is copied when Undo starts, so a later change to undoJournal_ does not reach the
  // running undo.
  Start(Job::Undoing, [this, journal = undoJournal_, undo = steps_.undo](SearchObserver& observer,
                                                                         const std::atomic<bool>& stop) -> Outcome {
    Hook("undo");
    return undo(journal, &observer, stop);
  });
}

void ImportWorkflow::Ended(Outcome outcome) {
  // The worker is waited for before anything is shown.
  Wait();
  // Said last, once the list, the status and Undo are as the work left them.
  Show(std::move(outcome));
  view_.ShowRunning(false);
}

void ImportWorkflow::Show(Outcome outcome) {
  if (auto* checked = std::get_if<Checked>(&outcome)) {
    // A stopped check throws away its triage, even when one came back.
    if (worker_.StopAsked()) {
      view_.ShowStatus("Stopped: the check was not finished, so nothing is listed.");
      return;
    }
    // The counts have a line of their own; the status says what was done.
    const std::size_t packPatches = checked->triage->patches.size();
    const std::size_t libraryPatches = checked->triage->libraryPatches;
    ShowList(std::move(checked->triage));
    view_.ShowStatus("Checked " + PatchesText(packPatches) + " of the pack against " + PatchesText(libraryPatches) +
                     " of the library.");
    return;
  }
  if (const auto* failure = std::get_if<std::string>(&outcome)) {
    // An empty message stands for a stop, since FailureText gives nothing for EAbort. A check
    // words a stop and a failure apart; a copy or undo says "the work was stopped".
    const std::string why = failure->empty() ? "the work was stopped" : *failure;
    if (job_ == Job::Checking && failure->empty())
      view_.ShowStatus("Stopped: the check was not finished, so nothing is listed.");
    else if (job_ == Job::Checking)
      view_.ShowStatus("The check failed, and nothing is listed: " + why);
    if (job_ == Job::Copying) view_.ShowStatus("Nothing was copied: " + why);
    if (job_ == Job::Undoing) view_.ShowStatus("Undo failed: " + why);
    return;
  }
  if (const auto* copied = std::get_if<TImportResult>(&outcome)) {
    // The result's journal is used when it names one, otherwise the path chosen before the copy.
    undoJournal_ = copied->journal.empty() ? journalPath_ : copied->journal;
    std::vector<std::string> problems;
    for (const TImportCopy& copy : copied->copies)
      if (copy.outcome == TImportCopy::Outcome::Skipped)
        problems.push_back(VisibleText(copy.packPath) + ": " + VisibleText(copy.reason));
    // Example: 5 copied and 2 skipped give "Copied 5 patches into <library/folder>; 2 skipped.
    // Undo takes the copies away again."
    std::string status = "Copied " + Plural(copied->Count(TImportCopy::Outcome::Copied), "patch", "patches") +
                         " into " + VisibleText(JoinPath(library_, folder_));
    if (!problems.empty()) status += "; " + std::to_string(problems.size()) + " skipped";
    if (copied->stopped) status += "; stopped before the end";
    status += ". Undo takes the copies away again.";
    // The library has changed: what the check found no longer holds.
    DropList();
    Summarise("Copied into the library", std::move(status), problems);
    return;
  }
  if (const auto* undone = std::get_if<TUndoResult>(&outcome)) {
    // The general problems and each refused entry are both counted.
    std::vector<std::string> problems = undone->problems;
    for (const TUndoEntryResult& entry : undone->entries)
      if (entry.outcome == TUndoEntryResult::Outcome::Refused) problems.push_back(entry.reason);
    // undoJournal_ is cleared only on a complete undo, so a partial one can be run again.
    if (undone->Complete()) undoJournal_.clear();
    const std::size_t back = undone->Count(TUndoEntryResult::Outcome::Restored);
    std::string status = "Undo: took away " + Plural(back, "copy", "copies");
    if (!problems.empty()) status += "; " + std::to_string(problems.size()) + " left";
    if (undone->stopped) status += "; stopped before the end";
    DropList();
    Summarise("Undo", status + ".", problems);
  }
}

// The status is always shown, and the box only when there are problems.
void ImportWorkflow::Summarise(std::string title, std::string status, const std::vector<std::string>& problems) {
  view_.ShowStatus(status);
  if (problems.empty()) return;
  view_.ShowProblems(ActionEndOf(std::move(title), std::move(status), problems, "1 patch was left out",
                                 "patches were left out"));
}

std::string ImportWorkflow::LibraryPath(const std::string& named) const {
  // Relative names are joined to the triage's library. Absolute names, and any name while there is
  // no triage, pass through unchanged.
  return platform::IsAbsolutePath(named) || !triage_ ? named : JoinPath(triage_->library, named);
}

PatchSource ImportWorkflow::PackSource(const TPackPatch& patch) const {
  PatchSource source;
  // A patch with a source is a plain file. Otherwise it is an archive entry, read from its kept
  // bytes when it has them, or else from the archive again.
  if (!patch.source.empty()) {
    source.name = patch.source;
    return source;
  }
  // An archive's entry: shown as the archive's path and its name inside.
  source.name = triage_->pack + platform::kSeparator + patch.packPath;
  if (!patch.bytes.empty()) {
    source.bytes = patch.bytes;
  } else {
    source.archive = triage_->pack;
    source.entry = patch.packPath;
  }
  return source;
}

// Returns nothing without a list, for a row out of range, for an empty `named`, or for a repeat
// whose earlier patch is not found. A repeat is compared with the earlier patch of the pack; any
// other kind is compared with its library file.
std::optional<ImportWorkflow::Comparison> ImportWorkflow::ComparisonOf(std::size_t row) const {
  if (!triage_ || row >= triage_->patches.size()) return std::nullopt;
  const TPackPatch& patch = triage_->patches[row];
  if (patch.named.empty()) return std::nullopt;
  Comparison comparison;
  comparison.a = PackSource(patch);
  if (patch.kind == PackClass::Repeat) {
    const auto earlier = std::find_if(triage_->patches.begin(), triage_->patches.end(),
                                      [&patch](const TPackPatch& p) { return p.packPath == patch.named; });
    if (earlier == triage_->patches.end()) return std::nullopt;
    comparison.b = PackSource(*earlier);
  } else {
    comparison.b.name = LibraryPath(patch.named);
  }
  return comparison;
}

// Gives an empty string when the row has nothing to compare with. The sections used are the
// current sections_.
std::string ImportWorkflow::ComparisonTextOf(std::size_t row) const {
  const std::optional<Comparison> comparison = ComparisonOf(row);
  if (!comparison) return {};
  return ComparisonText(comparison->a, comparison->b, sections_);
}

}  // namespace pchdupes::app
