// The move workflow with no window: a fake view answers its questions and
// records what it shows, and the window's thread is the test's, which runs
// what the worker posts. Over small trees of files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "post_queue.h"
#include "base/paths.h"
#include "find/walk.h"
#include "move_workflow.h"
#include "platform/files.h"
#include "read/patch.h"
#include "read/section_set.h"
#include "resolve/journal.h"
#include "results_model.h"
#include "test_tree.h"
#include "worker_gate.h"

using namespace pchdupes;
using namespace pchdupes::app;
using pchdupes::testing::Exists;
using pchdupes::testing::PatchText;
using pchdupes::testing::ReadFile;
using pchdupes::testing::TempDir;
using pchdupes::testing::Gate;

namespace {

const std::string kSound = PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");

TSectionSet AllSections() { return TSectionSet(0xFFFF); }

// A patch of a sound of its own, one per number.
std::string SoundNumber(std::size_t n) {
  return PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 " + std::to_string(n % 128) + " " +
                                                         std::to_string(n / 128) + " 12 0 \n");
}

using pchdupes::testing::PostQueue;

class FakeView : public MoveWorkflowView {
public:
  void ShowStatus(const std::string& line) override { status = line; }
  void ShowRunning(bool on) override { running = on; }
  void ShowProgress(std::uint64_t, std::uint64_t) override {}
  void MarksChanged() override { ++marksChanged; }
  void ListChanging() override { ++listChanging; }
  void ListChanged() override { ++listChanged; }
  void ShowProblems(const ActionEnd& end) override { problems = end; }
  std::optional<MarkRules> AskMarkRules(const MarkRules& current) override {
    asked = current;
    return acceptOffered ? std::optional<MarkRules>(current) : rules;
  }
  std::optional<std::string> AskFolder(const std::string& startIn, const std::string& offer) override {
    askedIn = startIn;
    offered = offer;
    return folder;
  }
  bool AskToGoAhead(const std::string&, const std::string& question) override {
    makeQuestion = question;
    return makeFolder;
  }
  MoveAnswer AskToMove(const MoveQuestionText& question) override {
    moveQuestion = question;
    return answer;
  }

  // The answers.
  std::optional<MarkRules> rules = MarkRules{};
  bool acceptOffered = false;  // answers with the rules it was offered
  std::optional<std::string> folder;
  bool makeFolder = true;
  MoveAnswer answer = MoveAnswer::All;
  // What was shown and asked.
  std::string status;
  bool running = false;
  int marksChanged = 0, listChanging = 0, listChanged = 0;
  std::optional<ActionEnd> problems;
  std::string askedIn, offered, makeQuestion;
  std::optional<MarkRules> asked;
  std::optional<MoveQuestionText> moveQuestion;
};

// A tree of `groups` groups, each of two copies of a sound of its own
// ("Bank/g.pch" and "Copy/g.pch"), shown to a workflow.
struct Collection {
  TempDir dir;
  TempDir journals;
  TempDir elsewhere;  // what is moved goes below it, and goes with it
  std::vector<std::string> paths;
  ResultsModel model;
  FakeView view;
  PostQueue queue;
  MoveWorkflow workflow{model, view, queue.Poster()};

  explicit Collection(std::size_t groups = 2) {
    ResultGroups result;
    result.root = dir.str();
    for (std::size_t g = 0; g < groups; ++g) {
      const std::string name = std::to_string(g) + ".pch";
      const std::vector<std::string> group = {dir.Write("Bank/" + name, SoundNumber(g)),
                                              dir.Write("Copy/" + name, SoundNumber(g))};
      paths.insert(paths.end(), group.begin(), group.end());
      result.AddGroup(group);
    }
    result.patches = paths.size();
    model.SetResult(result, AllSections());
    workflow.SetJournalFolder(journals / "journals");
  }
  void MarkCopies() {
    for (std::size_t m = 1; m < paths.size(); m += 2) ASSERT_EQ(model.SetMarked(m, true), ResultsModel::Refusal::None);
  }
  void RunToTheEnd() {
    queue.RunUntil([this] { return !workflow.Running(); });
  }
};

TEST(MoveWorkflow, AMoveIntoAFolderIsJournalledWithItsHeaderAndAbsolutePaths) {
  Collection s;
  s.MarkCopies();
  TempDir target;
  s.view.folder = target.str();
  s.workflow.MoveToFolder();
  ASSERT_TRUE(s.workflow.Running());
  EXPECT_TRUE(s.view.running);
  // The folder dialog opens in the root; the field offers the folder above it.
  EXPECT_EQ(s.view.askedIn, s.dir.str());
  EXPECT_EQ(s.view.offered, ParentFolder(s.dir.str()));
  ASSERT_TRUE(s.view.moveQuestion);
  EXPECT_EQ(s.view.moveQuestion->caption, "Move duplicates");
  EXPECT_EQ(s.view.moveQuestion->moveAll, "Move");
  EXPECT_EQ(s.view.moveQuestion->moveShown, "");
  s.RunToTheEnd();
  EXPECT_FALSE(s.view.running);
  EXPECT_EQ(s.view.listChanging, 1);
  EXPECT_EQ(s.view.listChanged, 1);
  EXPECT_EQ(s.view.status.rfind("Moved 2 patches (", 0), 0u) << s.view.status;
  EXPECT_FALSE(s.view.problems);
  EXPECT_EQ(ReadFile(target / "Copy/0.pch"), SoundNumber(0));
  EXPECT_FALSE(Exists(s.paths[1]));

  const std::string journal = s.model.UndoJournal();
  EXPECT_EQ(ParentFolder(journal), s.journals / "journals");
  const TJournalContents read = ReadJournal(journal);
  EXPECT_FALSE(read.header.trash);
  EXPECT_EQ(read.header.folder, target.str());
  EXPECT_EQ(read.header.root, s.dir.str());
  EXPECT_EQ(read.header.sections, JournalSectionWords(AllSections()));
  EXPECT_EQ(read.header.report, "");
  // "2026-12-16T06:15:00Z"
  ASSERT_EQ(read.header.started.size(), 20u) << read.header.started;
  EXPECT_EQ(read.header.started.back(), 'Z');
  ASSERT_EQ(read.entries.size(), 2u);
  for (const TJournalEntry& entry : read.entries) EXPECT_TRUE(platform::IsAbsolutePath(entry.move.from));

  s.workflow.Undo();
  s.RunToTheEnd();
  EXPECT_EQ(s.view.status, "Put back 2 patches; 0 could not be put back.");
  EXPECT_EQ(ReadFile(s.paths[1]), SoundNumber(0));
  EXPECT_EQ(s.model.GroupCount(), 2u);
}

// A move from one tab takes its patches from the other tab's list too, and
// its undo brings that list back; the other list's marks stay, and a kept
// patch that went hands its place to a copy of it.
TEST(MoveWorkflow, AMoveAndItsUndoChangeTheOtherListOfTheSearchToo) {
  Collection s;
  // The similar patches of the same search: Bank/1 is a variant of Bank/0,
  // and the group keeps Copy/0, a copy of Bank/0.
  ResultsModel other;
  ResultGroups similar;
  similar.root = s.dir.str();
  similar.similar = true;
  similar.similarLines = 2;
  const std::string zero = DigestText(DigestOf(SoundNumber(0)));
  similar.AddSimilarGroup({s.paths[0], s.paths[1], s.paths[2]}, {1, 0, 1},
                          {zero, zero, DigestText(DigestOf(SoundNumber(1)))}, {-1, 0, -1}, 1);
  similar.patches = s.paths.size();
  other.SetResult(similar, AllSections());
  ASSERT_EQ(other.SetMarked(2, true), ResultsModel::Refusal::None);
  s.workflow.AlsoShownIn(other);

  s.MarkCopies();
  s.view.folder = s.elsewhere / "moved";
  s.workflow.MoveToFolder();
  s.RunToTheEnd();
  ASSERT_FALSE(Exists(s.paths[1])) << s.view.status;
  EXPECT_EQ(other.Groups().members, (std::vector<std::string>{s.paths[0], s.paths[2]}));
  EXPECT_EQ(other.KeeperOf(0), 0u);
  EXPECT_FALSE(other.IsMarked(0));
  EXPECT_TRUE(other.IsMarked(1));
  EXPECT_EQ(other.Groups().patches, s.paths.size() - 2);

  s.workflow.Undo();
  s.RunToTheEnd();
  ASSERT_TRUE(Exists(s.paths[1])) << s.view.status;
  EXPECT_EQ(other.Groups().members, (std::vector<std::string>{s.paths[0], s.paths[1], s.paths[2]}));
  EXPECT_EQ(other.KeeperOf(0), 1u);
  EXPECT_EQ((std::vector<bool>{other.IsMarked(0), other.IsMarked(1), other.IsMarked(2)}),
            (std::vector<bool>{false, false, true}));
  EXPECT_EQ(other.Groups().patches, s.paths.size());
}

// The other list's undo brings back only a list that did not change itself
// since, and its own undo never brings back what the other list moved.
TEST(MoveWorkflow, TheOtherListComesBackOnlyAsItWas) {
  Collection s(3);
  ResultsModel& list = s.model;
  list.SetMarked(1, true);
  list.MoveStarting();
  list.OtherMoveEnded({s.paths[3]});
  ASSERT_EQ(list.GroupCount(), 2u);
  // Its own move's undo: its list before that move, without what the other
  // list moved meanwhile.
  list.UndoEnded(TUndoResult{});
  EXPECT_EQ(list.GroupCount(), 2u);
  EXPECT_EQ(std::count(list.Groups().members.begin(), list.Groups().members.end(), s.paths[3]), 0);
  // Changed itself since: the other list's undo leaves it as it is.
  list.OtherMoveUndone();
  EXPECT_EQ(list.GroupCount(), 2u);

  list.OtherMoveEnded({s.paths[5]});
  EXPECT_EQ(list.GroupCount(), 1u);
  list.OtherMoveUndone();
  EXPECT_EQ(list.GroupCount(), 2u);
  // Once only.
  list.OtherMoveEnded({s.paths[5]});
  list.MoveStarting();
  list.OtherMoveUndone();
  EXPECT_EQ(list.GroupCount(), 1u);
}

TEST(MoveWorkflow, APlanFromTheWorkingFolderIsMadeAbsolute) {
  // Named from the working folder; it need not exist to be named in full.
  const std::string relative = "collection";
  TResolvePlan plan;
  plan.groups.resize(1);
  plan.groups[0].members.resize(1);
  plan.groups[0].members[0].path = JoinPath(relative, "a.pch");
  const MoveJob job = MakeMoveJob(plan, TResolveTarget{true, "", nullptr}, relative, AllSections(), {"poly"},
                                  "", "j.jsonl");
  EXPECT_TRUE(job.header.trash);
  EXPECT_TRUE(platform::IsAbsolutePath(job.context.root)) << job.context.root;
  EXPECT_EQ(job.header.root, job.context.root);
  EXPECT_TRUE(platform::IsAbsolutePath(job.plan.groups[0].members[0].path));
  EXPECT_EQ(job.header.sections, std::vector<std::string>{"poly"});
  // What is absolute already stays as it was given, byte for byte.
  const MoveJob given = MakeMoveJob(job.plan, TResolveTarget{true, "", nullptr}, job.context.root, AllSections(),
                                    {}, "/r.json", "j.jsonl");
  EXPECT_EQ(given.plan.groups[0].members[0].path, job.plan.groups[0].members[0].path);
  EXPECT_EQ(given.header.report, "/r.json");
}

// The reasons after a move are listed up to one limit, the rest counted.
TEST(MoveWorkflow, ProblemsAreListedUpToOneLimit) {
  struct Case {
    const char* name;
    std::size_t skipped;
    const char* headline;
    std::size_t listed;  // lines, with the one that counts the rest
    const char* last;
  };
  const Case cases[] = {
      {"none", 0, "", 0, ""},
      {"one", 1, "1 patch was left where it is", 1, ""},
      {"at the limit", kListedProblems, "20 patches were left where they are", kListedProblems, ""},
      {"past the limit", kListedProblems + 2, "22 patches were left where they are", kListedProblems + 1,
       "... and 2 more."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collection s(kListedProblems + 2);
    s.MarkCopies();
    // No longer duplicates of the patches their groups keep.
    for (std::size_t g = 0; g < c.skipped; ++g) s.dir.Write("Copy/" + std::to_string(g) + ".pch", SoundNumber(g + 500));
    s.view.folder = s.elsewhere / "moved";
    s.workflow.MoveToFolder();
    s.RunToTheEnd();
    if (c.skipped == 0) {
      EXPECT_FALSE(s.view.problems);
      continue;
    }
    ASSERT_TRUE(s.view.problems);
    EXPECT_EQ(s.view.problems->title, "Moved duplicates");
    EXPECT_EQ(s.view.problems->status, s.view.status);
    EXPECT_EQ(s.view.problems->problems, c.skipped);
    EXPECT_EQ(s.view.problems->headline, c.headline);
    ASSERT_EQ(s.view.problems->listed.size(), c.listed);
    EXPECT_NE(s.view.problems->listed.front().find("0.pch: "), std::string::npos) << s.view.problems->listed.front();
    if (*c.last != '\0') {
      EXPECT_EQ(s.view.problems->listed.back(), c.last);
    }
    for (std::size_t g = 0; g < c.skipped; ++g) EXPECT_TRUE(Exists(s.dir / ("Copy/" + std::to_string(g) + ".pch")));
  }
}

TEST(MoveWorkflow, StopBeforeTheMovesMovesNothingAndUndoStaysPossible) {
  Collection s;
  s.MarkCopies();
  Gate gate;
  s.workflow.SetWorkerHook(gate.At("move"));
  s.view.folder = s.elsewhere / "moved";
  s.workflow.MoveToFolder();
  gate.WaitUntilHeld();
  EXPECT_TRUE(s.view.running);
  s.workflow.Stop();
  gate.Open();
  s.RunToTheEnd();
  EXPECT_EQ(s.view.status.rfind("Stopped. Moved 0 patches", 0), 0u) << s.view.status;
  for (const std::string& path : s.paths) EXPECT_TRUE(Exists(path)) << path;
  // Its journal is the one Undo reads: it holds nothing to put back.
  EXPECT_TRUE(s.workflow.CanUndo());
  EXPECT_EQ(s.model.MarkedCount(), 2u);
}

TEST(MoveWorkflow, MarkByRuleLooksAtTheFilesOnTheWorkerAndStopMarksNothing) {
  Collection s;
  ASSERT_EQ(s.model.SetMarked(1, true), ResultsModel::Refusal::None);
  s.view.rules = MarkRules{{KeepRule::First}, {}, false, {}};
  Gate gate;
  s.workflow.SetWorkerHook(gate.At("rules"));
  s.workflow.MarkByRule();
  gate.WaitUntilHeld();
  // Meanwhile the window's thread is free, and nothing is marked yet.
  EXPECT_TRUE(s.workflow.Running());
  EXPECT_TRUE(s.view.running);
  EXPECT_FALSE(s.workflow.CanActOnMarks());
  EXPECT_FALSE(s.workflow.CanMarkByRule());
  EXPECT_EQ(s.model.MarkedCount(), 1u);
  s.workflow.Stop();
  gate.Open();
  s.RunToTheEnd();
  EXPECT_FALSE(s.view.running);
  EXPECT_EQ(s.view.status, "Stopped: Mark by rule marked nothing; the marks are as they were.");
  EXPECT_EQ(s.model.MarkedCount(), 1u);
  EXPECT_TRUE(s.model.IsMarked(1));
  EXPECT_EQ(s.view.marksChanged, 0);

  s.workflow.SetWorkerHook(nullptr);
  s.workflow.MarkByRule();
  s.RunToTheEnd();
  EXPECT_EQ(s.view.status, "Marked 2 patches to be moved (" + SizeText(SoundNumber(0).size() + SoundNumber(1).size()) +
                               "); one or more in each group stay.");
  EXPECT_EQ(s.view.marksChanged, 1);
  EXPECT_TRUE(s.model.IsMarked(3));
}

TEST(MoveWorkflow, MarkByRuleOfAListThatChangedMeanwhileMarksNothing) {
  Collection s;
  Gate gate;
  s.workflow.SetWorkerHook(gate.At("rules"));
  s.workflow.MarkByRule();
  gate.WaitUntilHeld();
  // A new search's result arrives while the rules look at the old one.
  ResultGroups fresh = s.model.Groups();
  s.model.SetResult(fresh, AllSections());
  gate.Open();
  s.RunToTheEnd();
  EXPECT_EQ(s.view.status, "The list changed while Mark by rule looked at it; nothing was marked.");
  EXPECT_EQ(s.model.MarkedCount(), 0u);
}

// Many groups are looked at a batch at a time; the marks and the protected
// folders come out as one plan of the whole list would have them.
TEST(MoveWorkflow, MarkByRuleOverManyBatchesMarksAsOnePlanWould) {
  Collection s(600);
  TempDir empty;
  // The last group's copy lies in a folder of its own, protected.
  const std::string last = s.dir.Write("Kept/599.pch", SoundNumber(599));
  ResultGroups groups = s.model.Groups();
  groups.members.back() = last;
  s.model.SetResult(groups, AllSections());
  s.view.rules = MarkRules{{KeepRule::LongestPath}, {s.dir / "Kept", empty.str()}, false, {}};
  s.workflow.MarkByRule();
  s.RunToTheEnd();
  ResultsModel whole;
  whole.SetResult(groups, AllSections());
  const std::string expected = whole.MarkByRules(s.view.rules->rules, s.view.rules->protectedFolders, false);
  EXPECT_EQ(s.view.status, expected);
  EXPECT_NE(s.view.status.find("No patch of the list is in the protected folder " + empty.str() + "."),
            std::string::npos)
      << s.view.status;
  EXPECT_EQ(s.view.status.find(s.dir / "Kept"), std::string::npos) << s.view.status;
  for (std::size_t m = 0; m < groups.members.size(); ++m) {
    EXPECT_EQ(s.model.IsMarked(m), whole.IsMarked(m)) << groups.members[m];
    EXPECT_EQ(s.model.IsProtected(m), whole.IsProtected(m)) << groups.members[m];
  }
  EXPECT_TRUE(s.model.IsProtected(groups.members.size() - 1));
}

// Of versions of a sound the newest stays unless the user says otherwise;
// what the user chose last is offered the next time.
TEST(MoveWorkflow, MarkByRuleOffersTheNewestFirstForSimilarPatches) {
  Collection s(0);
  const std::vector<std::string> versions = {s.dir.Write("v1.pch", SoundNumber(1)), s.dir.Write("v2.pch", SoundNumber(2)),
                                             s.dir.Write("v3.pch", SoundNumber(3))};
  // v2 was saved last.
  const auto now = std::filesystem::file_time_type::clock::now();
  for (std::size_t v = 0; v < versions.size(); ++v)
    std::filesystem::last_write_time(versions[v], now - std::chrono::hours(v == 1 ? 1 : 10 - static_cast<int>(v)));
  ResultGroups similar;
  similar.root = s.dir.str();
  similar.similar = true;
  similar.similarLines = 2;
  similar.AddSimilarGroup(versions, {0, 1, 2}, {"", "", ""});
  similar.patches = 3;
  s.model.SetResult(similar, AllSections());
  EXPECT_EQ(s.workflow.Rules().rules, (std::vector<KeepRule>{KeepRule::Newest, KeepRule::First}));
  EXPECT_EQ(DefaultMarkRules(false).rules, std::vector<KeepRule>{KeepRule::First});

  s.view.acceptOffered = true;
  ASSERT_TRUE(s.workflow.CanMarkByRule());
  s.workflow.MarkByRule();
  s.RunToTheEnd();
  ASSERT_TRUE(s.view.asked);
  EXPECT_EQ(s.view.asked->rules, (std::vector<KeepRule>{KeepRule::Newest, KeepRule::First}));
  EXPECT_EQ((std::vector<bool>{s.model.IsMarked(0), s.model.IsMarked(1), s.model.IsMarked(2)}),
            (std::vector<bool>{true, false, true}))
      << s.view.status;
  EXPECT_EQ(s.model.KeeperOf(0), 1u);

  s.view.acceptOffered = false;
  s.view.rules = MarkRules{{KeepRule::Oldest, KeepRule::First}, {s.dir / "kept"}, true, {}};
  s.workflow.MarkByRule();
  s.RunToTheEnd();
  s.view.acceptOffered = true;
  s.workflow.MarkByRule();
  s.RunToTheEnd();
  EXPECT_EQ(s.view.asked->rules, s.view.rules->rules);
  EXPECT_EQ(s.view.asked->protectedFolders, s.view.rules->protectedFolders);
  EXPECT_TRUE(s.view.asked->includeAllComparedMissing);
}

// A Mark by rule dialog lists the chosen rules first, in their order, and
// the others after them; First, always the last word, is never listed.
TEST(MoveWorkflow, TheRuleListPutsTheChosenRulesFirstInTheirOrder) {
  using R = KeepRule;
  const struct {
    const char* name;
    std::vector<KeepRule> chosen;
    std::vector<std::pair<KeepRule, bool>> listed;
  } cases[] = {
      {"none but First", {R::First},
       {{R::Newest, false}, {R::Oldest, false}, {R::ShortestPath, false}, {R::LongestPath, false}}},
      {"two, out of the usual order", {R::ShortestPath, R::Newest, R::First},
       {{R::ShortestPath, true}, {R::Newest, true}, {R::Oldest, false}, {R::LongestPath, false}}},
      {"one twice, First in the middle", {R::LongestPath, R::First, R::LongestPath},
       {{R::LongestPath, true}, {R::Newest, false}, {R::Oldest, false}, {R::ShortestPath, false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(RuleList(c.chosen), c.listed) << c.name;
}

// Marks limited to some folders: a member elsewhere stays as a protected
// one does, and a folder that holds no member is named.
TEST(MoveWorkflow, MarkByRuleOnlyUnderSomeFoldersLeavesTheOthersWhereTheyAre) {
  Collection s(3);
  TempDir empty;
  s.view.rules = MarkRules{{KeepRule::First}, {}, false, {s.dir / "Bank", empty.str()}};
  s.workflow.MarkByRule();
  s.RunToTheEnd();
  for (std::size_t m = 0; m < s.paths.size(); ++m) EXPECT_EQ(s.model.IsMarked(m), m % 2 == 0) << s.paths[m];
  EXPECT_TRUE(s.view.status.starts_with("Marked 3 patches to be moved")) << s.view.status;
  EXPECT_NE(s.view.status.find("No patch of the list is under " + empty.str() + ", to which the marks were limited."),
            std::string::npos)
      << s.view.status;
  EXPECT_EQ(s.view.status.find(s.dir / "Bank"), std::string::npos) << s.view.status;
  EXPECT_EQ(s.model.KeeperOf(0), 1u);
}

TEST(MoveWorkflow, AFolderNotThereYetIsOfferedToBeMadeAndAFileInTheWayIsNot) {
  Collection s;
  s.MarkCopies();
  const std::string target = s.journals / "moved/new";
  s.view.folder = target;

  // No: nothing more is asked, and nothing made.
  s.view.makeFolder = false;
  s.workflow.MoveToFolder();
  EXPECT_FALSE(s.workflow.Running());
  EXPECT_EQ(s.view.makeQuestion, "The folder " + target +
                                     " does not exist yet. Make it, with the folders above it that are missing, and "
                                     "move the marked patches into it?");
  EXPECT_FALSE(s.view.moveQuestion);
  EXPECT_FALSE(Exists(s.journals / "moved"));

  // Yes: the move makes it.
  s.view.makeFolder = true;
  s.workflow.MoveToFolder();
  ASSERT_TRUE(s.view.moveQuestion);
  s.RunToTheEnd();
  EXPECT_EQ(s.view.status.rfind("Moved 2 patches", 0), 0u) << s.view.status;
  EXPECT_EQ(ReadFile(JoinPath(target, "Copy/1.pch")), SoundNumber(1));

  // A file where a folder of the path should be: said, and nothing asked.
  Collection t;
  t.MarkCopies();
  t.journals.Write("file", "x");
  t.view.folder = t.journals / "file/below";
  t.workflow.MoveToFolder();
  EXPECT_FALSE(t.workflow.Running());
  EXPECT_EQ(t.view.makeQuestion, "");
  EXPECT_FALSE(t.view.moveQuestion);
  EXPECT_EQ(t.view.status, "Nothing was done: " + (t.journals / "file/below") + ": " + (t.journals / "file") +
                               " is a file, not a folder.");
}

TEST(MoveWorkflow, HiddenMarksAreOfferedToStayAndTheShownOnesMoveAlone) {
  Collection s;
  s.MarkCopies();
  s.model.SetPathFilter("0.pch");
  s.view.answer = MoveAnswer::ShownOnly;
  s.view.folder = s.elsewhere / "moved";
  s.workflow.MoveToFolder();
  ASSERT_TRUE(s.view.moveQuestion);
  EXPECT_EQ(s.view.moveQuestion->moveAll, "Move all 2");
  EXPECT_EQ(s.view.moveQuestion->moveShown, "Move the 1 shown");
  s.RunToTheEnd();
  EXPECT_FALSE(Exists(s.paths[1]));
  EXPECT_TRUE(Exists(s.paths[3]));
}

}  // namespace
