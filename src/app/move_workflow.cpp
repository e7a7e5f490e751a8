/*
 * Carries out Mark by rule, the moves to the Trash or into a folder, and Undo for one results
 * list. Each button checks it may act, asks the view, then hands a lambda to the worker. The
 * lambda captures what it needs from the model by value when it is made, builds a plan or runs the
 * resolve core, and returns an Outcome. Ended gets that Outcome on the window's thread and passes
 * it to the model and the view. job_, set in Start, is what lets Ended tell a failed Mark by rule
 * from a failed move or undo.
 */
#include "move_workflow.h"

#include <algorithm>
#include <exception>

#include "failure_text.h"
#include "base/paths.h"
#include "find/walk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/trash.h"
#include "read/section_words.h"
#include "report/visible_text.h"

namespace pchdupes::app {

namespace {

// Mark by rule looks at this many groups between two looks at the stop flag.
constexpr std::size_t kGroupsPerBatch = 256;

// An empty path stays empty instead of becoming the working folder; a path already absolute is
// returned unchanged.
std::string Absolute(const std::string& path) {
  return path.empty() || platform::IsAbsolutePath(path) ? path : platform::AbsolutePath(path);
}

// The plan of the rules for `groups`, a batch at a time, so that a stop is
// seen soon. A patch lies in one group only, and what a kept patch holds on
// to (its own file under another name, what a link leads to) has its bytes
// and so lies in its group: the batches' plans together are the plan of the
// whole. A protected folder, or one marks are limited to, is empty when no
// batch has a patch in it.
std::optional<TResolvePlan> PlanByRules(const std::vector<std::vector<std::string>>& groups, const MarkRules& rules,
                                        TSectionSet sections, SearchObserver& observer,
                                        const std::atomic<bool>& stop, const std::function<void()>& hook) {
  TResolvePlan plan;
  plan.groups.reserve(groups.size());
  // Every folder of the rules starts as empty, and each batch then keeps only those its own plan
  // also reports empty, giving the intersection over batches: with protected {A, B}, batch 1 empty
  // {A, B} and batch 2 empty {B}, the result is {B}.
  plan.emptyProtectedFolders = rules.protectedFolders;
  plan.emptyOnlyUnderFolders = rules.onlyUnder;
  // The loop runs at least once, so an empty list still gets a plan, with every folder empty and
  // one report of 0 of 0.
  for (std::size_t first = 0;; first += kGroupsPerBatch) {
    // With 600 groups the batches are 0 to 256, 256 to 512 and 512 to 600.
    const std::size_t end = std::min(groups.size(), first + kGroupsPerBatch);
    const std::vector<std::vector<std::string>> batch(groups.begin() + static_cast<std::ptrdiff_t>(first),
                                                      groups.begin() + static_cast<std::ptrdiff_t>(end));
    TResolvePlan part = MakeResolvePlan(batch, rules.rules, rules.protectedFolders, sections,
                                        rules.includeAllComparedMissing, rules.onlyUnder);
    // Appended in batch order, so the plan's groups follow the order of `groups`.
    for (TPlanGroup& group : part.groups) plan.groups.push_back(std::move(group));
    // Drops from `all` each folder the batch does not also report empty.
    const auto emptyInBoth = [](std::vector<std::string>& all, const std::vector<std::string>& batchEmpty) {
      std::erase_if(all, [&batchEmpty](const std::string& folder) {
        return std::find(batchEmpty.begin(), batchEmpty.end(), folder) == batchEmpty.end();
      });
    };
    emptyInBoth(plan.emptyProtectedFolders, part.emptyProtectedFolders);
    emptyInBoth(plan.emptyOnlyUnderFolders, part.emptyOnlyUnderFolders);
    SearchProgress progress;
    progress.phase = SearchPhase::Resolving;
    // done is the end of the batch just planned, so the last report is total of total.
    progress.done = end;
    progress.total = groups.size();
    observer.Progress(progress);
    // The hook runs before the stop flag is read, so a test holding the worker here can ask for a
    // stop and have it seen at once; a stop drops the batches planned so far.
    hook();
    if (stop.load()) return std::nullopt;
    if (end >= groups.size()) break;
  }
  return plan;
}

}  // namespace

std::vector<std::string> JournalSectionWords(TSectionSet sections) {
  std::vector<std::string> words;
  // Each view is copied into a string the journal header can own.
  for (std::string_view word : SectionWordsOf(sections)) words.emplace_back(word);
  return words;
}

MoveJob MakeMoveJob(TResolvePlan plan, TResolveTarget target, const std::string& root, TSectionSet sections,
                    std::vector<std::string> sectionWords, std::string report, std::string journalPath) {
  MoveJob job;
  // Paths are made absolute before the plan moves into the job, so the journal names them wherever
  // undo runs from.
  for (TPlanGroup& group : plan.groups)
    for (TPlanMember& member : group.members) member.path = Absolute(member.path);
  job.plan = std::move(plan);
  job.context = TResolveContext{Absolute(root), sections};
  job.header.trash = target.trash;
  job.header.folder = target.folder;
  // The header names the same absolute root as the context the resolve gets.
  job.header.root = job.context.root;
  job.header.sections = std::move(sectionWords);
  job.header.report = std::move(report);
  job.header.started = UtcTimestamp();
  job.target = std::move(target);
  job.journalPath = std::move(journalPath);
  return job;
}

TResolveResult RunMove(const MoveJob& job, SearchObserver* observer, const std::atomic<bool>& stop) {
  // The journal is made, with its header, before Resolve starts, and Resolve writes into it.
  TJournalWriter journal = TJournalWriter::Create(job.journalPath, job.header);
  return Resolve(job.plan, job.target, job.context, journal, observer, stop);
}

std::string TargetFolderProblem(const std::string& folder) {
  // Walks upward from `folder` to the first entry that exists: a folder there means no problem, a
  // file there is the problem. For "/a/b/c" with "/a" a file and "/a/b" missing, the walk passes
  // "/a/b/c" and "/a/b" and stops at "/a", naming it through VisibleText.
  for (std::string path = folder;;) {
    const platform::FileStatus status = platform::Status(path);
    if (status.exists && status.kind != platform::EntryKind::Directory)
      return path == folder ? "not a folder" : VisibleText(path) + " is a file, not a folder";
    if (status.exists) return {};
    const std::string parent = ParentFolder(path);
    // A path that is its own parent is the top: nothing up to it exists, and the move will make
    // all of it.
    if (parent == path) return {};
    path = parent;
  }
}

MoveWorkflow::MoveWorkflow(ResultsModel& model, MoveWorkflowView& view, PostToWindow post)
    : model_(model),
      view_(view),
      journalFolder_(JoinPath(platform::UserDataFolder(kUserDataFolderName), "journals")),
      worker_(std::move(post), ShowingOn<Outcome>(view, [this](Outcome& outcome) { Ended(std::move(outcome)); })) {}

MoveWorkflow::~MoveWorkflow() {
  // Stop comes first, so the wait lasts only until the work's next check rather than to its
  // natural end.
  worker_.Stop();
  worker_.Wait();
}

void MoveWorkflow::Wait() { worker_.Wait(); }

std::string MoveWorkflow::DialogFolder() const {
  // The model's root may be given from the working folder; AbsoluteFrom makes it full from there.
  return platform::AbsoluteFrom(platform::CurrentDirectory(), model_.Groups().root);
}

std::string MoveWorkflow::FolderToOffer() const {
  // Cutting the root's text at its last separator would leave "C:" for
  // "C:\coll", which names the current folder of drive C, not its root.
  return ParentFolder(DialogFolder());
}

void MoveWorkflow::Hook(std::string_view point) const {
  // Without a hook set the points cost nothing.
  if (hook_) hook_(point);
}

void MoveWorkflow::Start(Job job, Work work) {
  // The previous worker thread must have ended before job_ changes, since Ended reads job_ to tell
  // what failed.
  worker_.Wait();
  job_ = job;
  worker_.Start(std::move(work));
}

MarkRules DefaultMarkRules(bool similar) {
  MarkRules rules;
  // Versions of a sound are kept for the last one made.
  if (similar) rules.rules = {KeepRule::Newest, KeepRule::First};
  return rules;
}

std::vector<std::pair<KeepRule, bool>> RuleList(const std::vector<KeepRule>& chosen) {
  std::vector<std::pair<KeepRule, bool>> list;
  const auto listed = [&](KeepRule rule) {
    return std::any_of(list.begin(), list.end(), [rule](const auto& item) { return item.first == rule; });
  };
  const std::vector<KeepRule>& all = AllKeepRules();
  // Chosen rules come first and ticked, skipping First, any rule AllKeepRules lacks, and repeats.
  // {Newest, First, Newest} gives (Newest, true), then every other rule but First, unticked, in
  // AllKeepRules' order.
  for (const KeepRule rule : chosen)
    if (rule != KeepRule::First && std::find(all.begin(), all.end(), rule) != all.end() && !listed(rule))
      list.emplace_back(rule, true);
  for (const KeepRule rule : all)
    if (rule != KeepRule::First && !listed(rule)) list.emplace_back(rule, false);
  return list;
}

void MoveWorkflow::MarkByRule() {
  if (!CanMarkByRule()) return;
  const std::optional<MarkRules> chosen = view_.AskMarkRules(Rules());
  // Running is looked at again once the dialog returns, so that work begun meanwhile is not
  // overlapped.
  if (!chosen || worker_.Running()) return;
  // Kept even if the marking is later stopped, so the next dialog opens with the user's last
  // choice.
  rules_ = *chosen;
  // The list version taken now lets Ended refuse a plan made for a list that has changed since.
  Start(Job::Marking, [this, groups = model_.GroupPaths(), sections = model_.Sections(), rules = *rules_,
         version = model_.ListVersion()](SearchObserver& observer, const std::atomic<bool>& stop) -> Outcome {
    std::optional<TResolvePlan> plan =
        PlanByRules(groups, rules, sections, observer, stop, [this] { Hook("rules"); });
    if (!plan) return MarkStopped{};
    return Marked{std::move(*plan), rules.includeAllComparedMissing, version};
  });
}

void MoveWorkflow::ClearMarks() {
  // Refused while the worker runs; the model returns the status line it shows.
  if (worker_.Running()) return;
  const std::string said = model_.ClearMarks();
  view_.MarksChanged();
  view_.ShowStatus(said);
}

void MoveWorkflow::Move(bool trash) {
  if (!CanActOnMarks()) return;
  const std::string caption = model_.Groups().similar ? "Move similar patches" : "Move duplicates";
  std::string folder;
  if (!trash) {
    const std::optional<std::string> chosen = view_.AskFolder(DialogFolder(), FolderToOffer());
    // An empty answer counts as Cancel.
    if (!chosen || chosen->empty()) return;
    folder = AbsoluteNormalPath(*chosen, platform::CurrentDirectory());
    if (const std::string problem = TargetFolderProblem(folder); !problem.empty()) {
      view_.ShowStatus("Nothing was done: " + model_.VisibleText(folder) + ": " + problem + ".");
      return;
    }
    // Made by the move, and journalled, so that Undo takes it away again.
    if (!platform::IsDirectory(folder) &&
        !view_.AskToGoAhead("Make the folder", "The folder " + model_.VisibleText(folder) +
                                         " does not exist yet. Make it, with the folders above it that are "
                                         "missing, and move the marked patches into it?"))
      return;
  }
  const std::string where =
      trash ? "to " + std::string(platform::kTrashName) : "into " + model_.VisibleText(folder);
  const std::size_t count = model_.MarkedCount();
  const std::size_t hidden = model_.MarkedHidden();
  MoveQuestionText question;
  question.caption = caption;
  question.question = model_.MoveQuestion(where);
  question.details = model_.MoveDetails();
  // With 10 marked and 3 hidden the buttons read "Move all 10" and "Move the 7 shown"; with none
  // hidden, "Move" alone. With all 10 hidden, only "Move all 10" is offered.
  question.moveAll = hidden > 0 ? "Move all " + std::to_string(count) : std::string("Move");
  if (hidden > 0 && hidden < count) question.moveShown = "Move the " + std::to_string(count - hidden) + " shown";
  const MoveAnswer answer = view_.AskToMove(question);
  if (answer == MoveAnswer::Cancel || worker_.Running()) return;
  const std::vector<bool> shownOnly = model_.MarkedShown();
  // ShownOnly is honoured only when its button was offered; a null `only` moves every marked
  // patch.
  const std::vector<bool>* only = answer == MoveAnswer::ShownOnly && !question.moveShown.empty() ? &shownOnly : nullptr;

  try {
    // Made before any worker starts, so a failure here leaves the marks and the worker untouched.
    platform::MakeDirectories(journalFolder_);
  } catch (...) {
    // Not MoveFailed: no move started, and the last one can still be undone.
    view_.ShowStatus("Nothing was done: " + FailureText(std::current_exception()));
    return;
  }
  // A new path for every move, kept so that Ended can hand it to MoveEnded.
  journalPath_ = NewJournalPath(journalFolder_, "");
  // The plan looks at every file: on the worker, from the marks as they are now.
  Start(Job::Moving, [this, marks = model_.MarksToPlan(only), target = TResolveTarget{trash, folder, nullptr},
                      root = model_.Groups().root, journal = journalPath_](
                         SearchObserver& observer, const std::atomic<bool>& stop) -> Outcome {
    const MoveJob job = MakeMoveJob(ResultsModel::PlanOf(marks), target, root, marks.sections,
                                    JournalSectionWords(marks.sections), "", journal);
    Hook("move");
    return RunMove(job, &observer, stop);
  });
  model_.MoveStarting(only);
}

void MoveWorkflow::Undo() {
  if (!CanUndo()) return;
  // The journal to undo is the one the model names when Undo is clicked.
  Start(Job::Undoing, [this, journal = model_.UndoJournal()](SearchObserver& observer, const std::atomic<bool>& stop) -> Outcome {
    Hook("undo");
    return pchdupes::Undo(journal, &observer, stop);
  });
}

void MoveWorkflow::Ended(Outcome outcome) {
  // The worker thread has ended before its state, such as StopAsked, is read.
  Wait();
  view_.ShowRunning(false);
  // A stop that came after the last look still means: mark nothing.
  if (std::holds_alternative<Marked>(outcome) && worker_.StopAsked()) outcome = MarkStopped{};
  if (auto* marked = std::get_if<Marked>(&outcome)) {
    // Marks planned for an older list would land on the wrong members.
    if (marked->listVersion != model_.ListVersion()) {
      view_.ShowStatus("The list changed while Mark by rule looked at it; nothing was marked.");
      return;
    }
    const std::string said = model_.MarkedByRules(marked->plan, marked->includeAllComparedMissing);
    view_.MarksChanged();
    view_.ShowStatus(said);
    return;
  }
  if (std::holds_alternative<MarkStopped>(outcome)) {
    view_.ShowStatus("Stopped: Mark by rule marked nothing; the marks are as they were.");
    return;
  }
  // A failure of Mark by rule only reports; a move's or undo's failure goes to MoveFailed below,
  // where an empty message means the work was stopped.
  if (const auto* failure = std::get_if<std::string>(&outcome); failure != nullptr && job_ == Job::Marking) {
    view_.ShowStatus("Mark by rule failed, and marked nothing: " + *failure);
    return;
  }
  std::string title = model_.Groups().similar ? "Moved similar patches" : "Moved duplicates";
  ResultsModel::Summary summary;
  // The model changes between ListChanging and ListChanged, so the view never shows a list half
  // changed.
  view_.ListChanging();
  if (const auto* failure = std::get_if<std::string>(&outcome)) {
    summary = model_.MoveFailed(failure->empty() ? "the work was stopped" : *failure);
    title = "Nothing was done";
  } else if (const auto* resolved = std::get_if<TResolveResult>(&outcome)) {
    summary = model_.MoveEnded(*resolved, journalPath_);
    if (other_ != nullptr) {
      std::vector<std::string> moved;
      // Only members actually moved leave the other list; those left where they were stay in it.
      for (const TMemberResult& member : resolved->members)
        if (member.outcome == TMemberResult::Outcome::Moved) moved.push_back(member.path);
      other_->OtherMoveEnded(moved);
    }
  } else if (const auto* undone = std::get_if<TUndoResult>(&outcome)) {
    summary = model_.UndoEnded(*undone);
    if (other_ != nullptr) other_->OtherMoveUndone();
    title = "Undo";
  }
  view_.ListChanged();
  Summarise(std::move(title), summary);
}

void MoveWorkflow::Summarise(std::string title, const ResultsModel::Summary& summary) {
  // The status line always shows; the problems dialog opens only when some patch was left where it
  // was, with singular and plural texts for the count.
  view_.ShowStatus(summary.text);
  if (summary.problems.empty()) return;
  view_.ShowProblems(ActionEndOf(std::move(title), summary.text, summary.problems, "1 patch was left where it is",
                                 "patches were left where they are"));
}

}  // namespace pchdupes::app
