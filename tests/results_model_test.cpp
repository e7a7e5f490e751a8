// The results model with no window: marks and the kept patch, the filter,
// and what a move and an undo leave of the list, over small trees of files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "read/patch.h"
#include "read/section_set.h"
#include "results_model.h"
#include "test_tree.h"

using namespace pchdupes;
using namespace pchdupes::app;
using pchdupes::testing::PatchText;
using pchdupes::testing::ReadFile;
using pchdupes::testing::TempDir;

namespace {

const std::string kSound = PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");
const std::string kOtherSound = PatchText("2 17 1 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");

TSectionSet AllSections() { return TSectionSet(0xFFFF); }

// Two groups: a, b, c of one sound; d, e of another.
struct TwoGroups {
  TempDir dir;
  std::vector<std::string> paths;
  ResultsModel model;

  TwoGroups() {
    for (const char* name : {"Bank/a.pch", "Bank/b.pch", "Copy/c.pch"}) paths.push_back(dir.Write(name, kSound));
    for (const char* name : {"Bank/d.pch", "Copy/e.pch"}) paths.push_back(dir.Write(name, kOtherSound));
    ResultGroups groups;
    groups.root = dir.str();
    groups.AddGroup({paths[0], paths[1], paths[2]});
    groups.AddGroup({paths[3], paths[4]});
    groups.patches = 5;
    model.SetResult(groups, AllSections());
  }
};

TEST(ResultsModel, KeepsOnePatchOfEveryGroupWhateverIsMarked) {
  TwoGroups t;
  ResultsModel& m = t.model;
  EXPECT_EQ(m.KeeperOf(0), 0u);
  EXPECT_EQ(m.SetMarked(0, true), ResultsModel::Refusal::None);
  // The first unmarked member is kept now, and is what the others compare with.
  EXPECT_EQ(m.KeeperOf(0), 1u);
  EXPECT_EQ(m.ComparedWith(2), 1u);
  EXPECT_EQ(m.KeepText(0), "move");
  EXPECT_EQ(m.KeepText(1), "keep");
  EXPECT_EQ(m.KeepText(2), "stays");
  EXPECT_EQ(m.SetMarked(2, true), ResultsModel::Refusal::None);
  EXPECT_EQ(m.SetMarked(1, true), ResultsModel::Refusal::LastOfGroup);
  EXPECT_FALSE(m.IsMarked(1));
  EXPECT_EQ(m.MarkedCount(), 2u);
  EXPECT_NE(m.RefusalText(ResultsModel::Refusal::LastOfGroup, 1).find("b.pch is the last one of its group"),
            std::string::npos);
  EXPECT_EQ(m.GroupMarksText(0), "2 to move");
  EXPECT_EQ(m.GroupMarksText(1), "");

  // The rules mark all but one of each group, whatever was marked before.
  const std::string said = m.MarkByRules({KeepRule::LongestPath}, {}, false);
  EXPECT_EQ(m.MarkedCount(), 3u);
  for (std::size_t g = 0; g < m.GroupCount(); ++g) EXPECT_FALSE(m.IsMarked(m.KeeperOf(g)));
  EXPECT_EQ(m.KeeperOf(0), 0u);  // a tie on length: list order decides
  EXPECT_NE(said.find("Marked 3 patches to be moved"), std::string::npos) << said;
  // Clearing says so, so that the status no longer tells of the marks.
  EXPECT_EQ(m.ClearMarks(), "No patch is marked to be moved.");
  EXPECT_EQ(m.MarkedCount(), 0u);
  EXPECT_EQ(m.MarkedBytes(), 0u);
}

TEST(ResultsModel, RefusesToMarkProtectedAndChangedPatches) {
  TwoGroups t;
  ResultsModel& m = t.model;
  m.MarkByRules({KeepRule::First}, {t.dir / "Copy"}, false);
  // c and e are under the protected folder: kept, never marked.
  EXPECT_FALSE(m.IsMarked(2));
  EXPECT_TRUE(m.IsProtected(2));
  EXPECT_EQ(m.KeepText(2), "keep (protected)");
  EXPECT_TRUE(m.IsMarked(0));
  EXPECT_TRUE(m.IsMarked(1));
  EXPECT_EQ(m.SetMarked(0, false), ResultsModel::Refusal::None);
  EXPECT_EQ(m.SetMarked(1, false), ResultsModel::Refusal::None);
  EXPECT_EQ(m.SetMarked(2, true), ResultsModel::Refusal::Protected);

  // b changed on the disk since the search: it stays.
  t.dir.Write("Bank/b.pch", kOtherSound);
  EXPECT_EQ(m.SetMarked(1, true), ResultsModel::Refusal::Changed);
  EXPECT_TRUE(m.IsChanged(1));
  EXPECT_EQ(m.ContentText(1), "changed since the search");
  EXPECT_EQ(m.KeepText(1), "stays (changed)");
  // And the rules leave it alone too.
  m.MarkByRules({KeepRule::First}, {}, false);
  EXPECT_FALSE(m.IsMarked(1));
}

TEST(ResultsModel, TellsIdenticalFilesFromTheSameSound) {
  TwoGroups t;
  t.dir.Write("Bank/b.pch", PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n", "1 Renamed\n"));
  ResultsModel& m = t.model;
  EXPECT_EQ(m.ContentText(0), "kept");
  EXPECT_EQ(m.ContentText(1), "same sound");
  EXPECT_EQ(m.ContentText(2), "identical file");
  EXPECT_EQ(m.SizeColumnText(0), std::to_string(kSound.size()) + " bytes");
}

TEST(ResultsModel, FilterShowsTheGroupsOfMatchingPathsAndMarksStay) {
  struct Case {
    std::string text;
    std::vector<int> shown;
    std::size_t matches;
    std::string count;
  };
  const std::string separator(1, platform::kSeparator);
  const std::vector<Case> cases = {
      {"", {0, 1}, 0, ""},
      {"COPY", {0, 1}, 2, ""},
      {"bank" + separator + "d", {1}, 1, "1 of 2 groups"},
      {"c.pch", {0}, 1, "1 of 2 groups"},
      // The end of one path and the start of the next are no match.
      {"a.pch" + separator, {}, 0, "No path contains this text"},
      {"nothing like it", {}, 0, "No path contains this text"},
  };
  TwoGroups t;
  ResultsModel& m = t.model;
  ASSERT_EQ(m.SetMarked(4, true), ResultsModel::Refusal::None);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m.SetPathFilter(c.text);
    EXPECT_EQ(m.ShownGroups(), c.shown);
    EXPECT_EQ(m.MatchCount(), c.matches);
    if (c.count.empty() && !c.text.empty())
      EXPECT_EQ(m.ShownCountText(), "2 of 2 groups");
    else
      EXPECT_EQ(m.ShownCountText(), c.count);
    // Marks outlast the filter; a mark in a hidden group is told of.
    EXPECT_TRUE(m.IsMarked(4));
    const bool hidden = std::find(c.shown.begin(), c.shown.end(), 1) == c.shown.end();
    EXPECT_EQ(m.MarkedHidden(), hidden ? 1u : 0u);
    EXPECT_EQ(m.MarkedShown()[4], !hidden);
    EXPECT_EQ(m.MoveDetails().find("1 of them is not shown") != std::string::npos, hidden);
  }
  // The filter stays with a new list.
  m.SetPathFilter("bank" + separator + "d");
  ResultGroups again = m.Groups();
  m.SetResult(again, AllSections());
  EXPECT_EQ(m.ShownGroups(), std::vector<int>{1});
}

TEST(ResultsModel, MoveTakesTheMovedOutAndUndoBringsTheListBack) {
  TwoGroups t;
  ResultsModel& m = t.model;
  ASSERT_EQ(m.SetMarked(0, true), ResultsModel::Refusal::None);
  ASSERT_EQ(m.SetMarked(1, true), ResultsModel::Refusal::None);
  ASSERT_EQ(m.SetMarked(4, true), ResultsModel::Refusal::None);
  EXPECT_EQ(m.MoveQuestion("into X"),
            "Move 3 patches (" + SizeText(2 * kSound.size() + kOtherSound.size()) + ") into X?");
  m.MoveStarting();

  // a and e moved; b was skipped.
  TResolveResult result;
  result.members = {{t.paths[0], TMemberResult::Outcome::Moved, "", "x", kSound.size()},
                    {t.paths[1], TMemberResult::Outcome::Skipped, "it changed", "", 0},
                    {t.paths[4], TMemberResult::Outcome::Moved, "", "y", kOtherSound.size()}};
  const ResultsModel::Summary moved = m.MoveEnded(result, "journal.txt");
  EXPECT_EQ(moved.text.rfind("Moved 2 patches (", 0), 0u) << moved.text;
  EXPECT_NE(moved.text.find("1 skipped. Journal: journal.txt"), std::string::npos) << moved.text;
  ASSERT_EQ(moved.problems.size(), 1u);
  EXPECT_NE(moved.problems[0].find("b.pch: it changed"), std::string::npos);
  // The second group had one member left and went; b kept its mark.
  ASSERT_EQ(m.GroupCount(), 1u);
  EXPECT_EQ(m.Groups().members, (std::vector<std::string>{t.paths[1], t.paths[2]}));
  EXPECT_TRUE(m.IsMarked(0));
  EXPECT_EQ(m.Groups().patches, 3u);
  EXPECT_TRUE(m.CanUndo());
  EXPECT_EQ(m.UndoJournal(), "journal.txt");

  TUndoResult undone;
  undone.entries = {{t.paths[4], "y", TUndoEntryResult::Outcome::Restored, ""},
                    {t.paths[0], "x", TUndoEntryResult::Outcome::Restored, ""}};
  const ResultsModel::Summary back = m.UndoEnded(undone);
  EXPECT_EQ(back.text, "Put back 2 patches; 0 could not be put back.");
  EXPECT_FALSE(m.CanUndo());
  // The list as it was, marks and all.
  EXPECT_EQ(m.GroupCount(), 2u);
  EXPECT_EQ(m.Groups().members, t.paths);
  EXPECT_EQ(m.MarkedCount(), 3u);
  EXPECT_EQ(m.Groups().patches, 5u);
}

TEST(ResultsModel, UndoAfterANewSearchJoinsWhatCameBackToItsList) {
  TwoGroups t;
  ResultsModel& m = t.model;
  ASSERT_EQ(m.SetMarked(3, true), ResultsModel::Refusal::None);
  m.MoveStarting();
  TResolveResult result;
  result.members = {{t.paths[3], TMemberResult::Outcome::Moved, "", "x", kOtherSound.size()}};
  m.MoveEnded(result, "journal.txt");

  // A new search of the same root and sections found only the first group.
  ResultGroups fresh;
  fresh.root = t.dir.str();
  fresh.AddGroup({t.paths[0], t.paths[1], t.paths[2]});
  fresh.patches = 4;
  m.SetResult(fresh, AllSections());
  ASSERT_TRUE(m.CanUndo());
  ASSERT_EQ(m.SetMarked(2, true), ResultsModel::Refusal::None);

  TUndoResult undone;
  undone.entries = {{t.paths[3], "x", TUndoEntryResult::Outcome::Restored, ""}};
  m.UndoEnded(undone);
  // d is back (its file was never really moved here) and forms a group
  // with e again; the marks of the new list stay.
  ASSERT_EQ(m.GroupCount(), 2u);
  EXPECT_EQ(m.Groups().members[3], t.paths[3]);
  EXPECT_EQ(m.Groups().members[4], t.paths[4]);
  EXPECT_TRUE(m.IsMarked(2));
  EXPECT_FALSE(m.IsMarked(3));
  EXPECT_EQ(m.Groups().patches, 5u);

  // Of other sections, nothing joins.
  TwoGroups u;
  ASSERT_EQ(u.model.SetMarked(3, true), ResultsModel::Refusal::None);
  u.model.MoveStarting();
  u.model.MoveEnded(TResolveResult{{{u.paths[3], TMemberResult::Outcome::Moved, "", "x", 0}}, false, ""}, "j");
  const TSectionSet some(1);
  u.model.SetResult(fresh, some);
  const ResultsModel::Summary note = u.model.UndoEnded(undone);
  EXPECT_EQ(u.model.GroupCount(), 1u);
  EXPECT_NE(note.text.find("search again to see them"), std::string::npos);
}

}  // namespace

// Variants differ by design: a member may be marked and planned to move only
// while it holds the bytes the search read, and a group that loses its kept
// patch is measured again from the new one.
TEST(ResultsModel, SimilarPatchesAreCheckedAgainstTheBytesTheSearchRead) {
  TempDir dir;
  const std::string a = dir.Write("a.pch", kSound), b = dir.Write("b.pch", kOtherSound),
                    c = dir.Write("c.pch", PatchText("2 17 1 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 99 0 \n"));
  ResultGroups groups;
  groups.root = dir.str();
  groups.similar = true;
  groups.similarLines = 2;
  groups.AddSimilarGroup({a, b, c}, {0, 1, 2},
                         {DigestText(DigestOf(kSound)), DigestText(DigestOf(ReadFile(b))),
                          DigestText(DigestOf(ReadFile(c)))});
  groups.patches = 3;
  ResultsModel m;
  m.SetResult(groups, TSectionSet(0x0FC0));
  EXPECT_EQ(m.DistanceText(0), "kept");
  EXPECT_EQ(m.DistanceText(2), "2 lines");
  EXPECT_EQ(m.ContentText(1), "as the search read it");

  EXPECT_EQ(m.SetMarked(0, true), ResultsModel::Refusal::None);
  const TResolvePlan plan = m.Plan();
  ASSERT_EQ(plan.groups.size(), 1u);
  EXPECT_TRUE(plan.groups[0].similar);
  EXPECT_EQ(plan.groups[0].members[2].readDigest, DigestText(DigestOf(ReadFile(c))));

  // Notes added: the same sound, other bytes.
  dir.Write("c.pch", ReadFile(c) + "[Notes]\nnew\n[/Notes]\n");
  EXPECT_EQ(m.SetMarked(2, true), ResultsModel::Refusal::Changed);
  EXPECT_EQ(m.KeepText(2), "stays (changed)");
  EXPECT_NE(m.RefusalText(ResultsModel::Refusal::Changed, 2).find("has changed since the search read it"),
            std::string::npos);

  // a moved away: b is the kept one now, and c one line from it.
  m.RemoveMembers({a});
  ASSERT_EQ(m.GroupCount(), 1u);
  EXPECT_EQ(m.DistanceText(0), "kept");
  EXPECT_EQ(m.DistanceText(1), "1 line");
}
