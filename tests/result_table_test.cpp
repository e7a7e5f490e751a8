// The result table and the tabs with no window: rows, columns and cells,
// the sort with the kept patch first, ticks and their refusals, the path
// filter, the tab set, its titles and which tab opens, over small trees of
// files and a view that writes down what it was told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "read/patch.h"
#include "result_table.h"
#include "result_tabs.h"
#include "test_tree.h"

using namespace pchdupes;
using namespace pchdupes::app;
using pchdupes::testing::PatchText;
using pchdupes::testing::ReadFile;
using pchdupes::testing::TempDir;

namespace {

// Two patch texts that differ only in the first argument to PatchText, which the tests treat as
// two sounds. Elsewhere, spaces appended to kSound change its bytes and digest but still give
// "same sound" rather than "identical file".
const std::string kSound = PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");
const std::string kOtherSound = PatchText("2 17 1 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");

// A view that only counts what the table tells it. Tests read `changing` and `changed` before and
// after a call and expect a rise of one. `groups` keeps the index of each group that GroupChanged
// reported, in order, so a test clears it just before the step it checks.
class RecordingView : public ResultTableView {
public:
  void RowsChanging() override { ++changing; }
  void RowsChanged() override { ++changed; }
  void GroupChanged(std::size_t group) override { groups.push_back(group); }
  int changing = 0;
  int changed = 0;
  std::vector<std::size_t> groups;
};

// Folder cells join the root and the subfolder with the platform's separator, so expected texts
// have to build the path the same way.
std::string Separator() {
#ifdef _WIN32
  return "\\";
#else
  return "/";
#endif
}

// Two groups: Bank/b, Bank/A, Copy/c of one sound (A longer, c a copy of
// b); d, e of another.
struct TwoGroups {
  // Member indices run across both groups in the order written below: b 0, A 1, c 2 in group 0,
  // and d 3, e 4 in group 1. A ResultRow is {true, g} for group g's row and {false, m} for member
  // m.
  TempDir dir;
  std::vector<std::string> paths;
  ResultTable table;
  RecordingView view;

  // `fast` only sets ResultGroups::fast, which switches the Report column to name each member's
  // next in its chain (see FastModeNamesTheNextOfTheChain).
  explicit TwoGroups(bool fast = false) {
    paths.push_back(dir.Write("Bank/b.pch", kSound));
    paths.push_back(dir.Write("Bank/A.pch", kSound + std::string(20, ' ')));
    paths.push_back(dir.Write("Copy/c.pch", kSound));
    paths.push_back(dir.Write("Bank/d.pch", kOtherSound));
    paths.push_back(dir.Write("Copy/e.pch", kOtherSound));
    ResultGroups groups;
    groups.root = dir.str();
    groups.fast = fast;
    // The first member of a group is its kept patch while nothing is ticked, which is why group 0
    // is headed "b.pch" and group 1 "d.pch".
    groups.AddGroup({paths[0], paths[1], paths[2]});
    groups.AddGroup({paths[3], paths[4]});
    groups.patches = 5;
    // The view is set before SetResult, so it is already in place when the first rows are made.
    table.SetView(&view);
    table.SetResult(groups, TSectionSet(0x0FC0));
  }

  // The Patch column of every shown row in display order, group rows included: the form the sort
  // and filter tests compare.
  std::vector<std::string> RowTexts() const {
    std::vector<std::string> texts;
    for (const ResultRow& row : table.Rows()) texts.push_back(table.Text(row, ResultColumn::Patch));
    return texts;
  }
};

TEST(ResultTable, RowsAreEachGroupThenItsMembersWithTheirCells) {
  TwoGroups t;
  const ResultTable& table = t.table;
  EXPECT_EQ(t.RowTexts(), (std::vector<std::string>{"3 patches: b.pch", "b.pch", "A.pch", "c.pch",
                                                    "2 patches: d.pch", "d.pch", "e.pch"}));
  // b (member 0) is the kept patch, and c (member 2) has the same bytes as b. A (member 1) is 20
  // bytes longer but the same sound, so it reads "same sound" rather than "identical file".
  const ResultRow group{true, 0}, kept{false, 0}, copy{false, 2};
  EXPECT_EQ(table.Text(group, ResultColumn::Folder), t.dir.str() + Separator() + "Bank");
  EXPECT_EQ(table.Text(group, ResultColumn::Size), "");
  EXPECT_EQ(table.Text(kept, ResultColumn::Keep), "keep");
  EXPECT_EQ(table.Text(kept, ResultColumn::Content), "kept");
  EXPECT_EQ(table.Text(copy, ResultColumn::Content), "identical file");
  EXPECT_EQ(table.Text({false, 1}, ResultColumn::Content), "same sound");
  EXPECT_EQ(table.Text(copy, ResultColumn::Folder), t.dir.str() + Separator() + "Copy");
  EXPECT_EQ(table.Text(kept, ResultColumn::Size), std::to_string(kSound.size()) + " bytes");
  // The time is the moment the file was written, so only the width of the text is checked, against
  // a sample of the same form.
  EXPECT_EQ(table.Text(kept, ResultColumn::Modified).size(), std::string("2026-12-31 23:59:59").size());
  // The count is the group's size less the patch itself: 3 members give "2 others", and group 1
  // with 2 members gives the singular "1 other".
  EXPECT_EQ(table.Text(kept, ResultColumn::Report), "listed with 2 others");
  EXPECT_EQ(table.Text({false, 3}, ResultColumn::Report), "listed with 1 other");
  // The whole path where the cells show it in parts, and what a column means.
  EXPECT_EQ(table.Tip(copy, ResultColumn::Folder), t.paths[2]);
  EXPECT_EQ(table.Tip(copy, ResultColumn::Patch), t.paths[2]);
  EXPECT_NE(table.Tip(copy, ResultColumn::Content).find("\"identical file\""), std::string::npos);
  EXPECT_NE(table.Tip(group, ResultColumn::Patch).find("named by the patch it keeps: " + t.paths[0]),
            std::string::npos);

  struct Heading {
    ResultColumn column;
    const char* text;
  };
  // The headings of a duplicates table; a similar table renames the Content and Report columns
  // (see SimilarPatchesHaveTheirOwnColumns).
  for (const Heading& h : {Heading{ResultColumn::Patch, "Group / patch (checked: to move)"},
                           Heading{ResultColumn::Folder, "Folder"}, Heading{ResultColumn::Keep, "Keep"},
                           Heading{ResultColumn::Size, "Size"}, Heading{ResultColumn::Modified, "Modified"},
                           Heading{ResultColumn::Content, "Same as kept"},
                           Heading{ResultColumn::Report, "In out.txt"}})
    EXPECT_EQ(table.Heading(h.column), h.text);
}

TEST(ResultTable, FastModeNamesTheNextOfTheChain) {
  TwoGroups t(true);
  // Member 0's next in the chain is member 1. Member 2, the last of group 0, has no next.
  EXPECT_EQ(t.table.Text({false, 0}, ResultColumn::Report), "next: " + t.paths[1]);
  EXPECT_EQ(t.table.Text({false, 2}, ResultColumn::Report), "last of its chain");
}

TEST(ResultTable, NamesAreShownSafeAndTheGroupFollowsItsKeptPatch) {
  TempDir dir;
  // The name holds the bytes of U+202E, which the table must show escaped, not as the raw
  // character.
  const std::string odd = dir.Write("odd\xe2\x80\xae.pch", kSound), plain = dir.Write("plain.pch", kSound);
  ResultTable table;
  ResultGroups groups;
  groups.AddGroup({odd, plain});
  table.SetResult(groups, TSectionSet(0x0FC0));
  EXPECT_EQ(table.Text({true, 0}, ResultColumn::Patch), "2 patches: odd\\u202E.pch");
  EXPECT_EQ(table.Text({false, 0}, ResultColumn::Patch), "odd\\u202E.pch");
  // Tick returns an empty string when it accepts. Ticking the kept patch makes plain.pch the first
  // unticked member, and the group's heading follows it.
  ASSERT_TRUE(table.Tick(0, true).empty());
  EXPECT_EQ(table.Text({true, 0}, ResultColumn::Patch), "2 patches: plain.pch");
  // On a group row the Keep column counts the ticked members.
  EXPECT_EQ(table.Text({true, 0}, ResultColumn::Keep), "1 to move");
}

TEST(ResultTable, SortsWithinGroupsAndTheKeptPatchLeadsBySameAsKept) {
  TwoGroups t;
  struct Case {
    const char* name;
    std::optional<ResultColumn> column;
    bool ascending;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"list order", std::nullopt, true, {"3 patches: b.pch", "b.pch", "A.pch", "c.pch", "2 patches: d.pch", "d.pch", "e.pch"}},
      // Without regard to letter case: A before b.
      {"name up", ResultColumn::Patch, true, {"3 patches: b.pch", "A.pch", "b.pch", "c.pch", "2 patches: d.pch", "d.pch", "e.pch"}},
      {"name down", ResultColumn::Patch, false, {"3 patches: b.pch", "c.pch", "b.pch", "A.pch", "2 patches: d.pch", "e.pch", "d.pch"}},
      {"size down", ResultColumn::Size, false, {"3 patches: b.pch", "A.pch", "b.pch", "c.pch", "2 patches: d.pch", "d.pch", "e.pch"}},
      {"folder down", ResultColumn::Folder, false, {"3 patches: b.pch", "c.pch", "b.pch", "A.pch", "2 patches: d.pch", "e.pch", "d.pch"}},
      // The kept patch first either way; the others by how like it they are.
      {"content up", ResultColumn::Content, true, {"3 patches: b.pch", "b.pch", "c.pch", "A.pch", "2 patches: d.pch", "d.pch", "e.pch"}},
      {"content down", ResultColumn::Content, false, {"3 patches: b.pch", "b.pch", "A.pch", "c.pch", "2 patches: d.pch", "d.pch", "e.pch"}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int told = t.view.changed;
    t.table.SortBy(c.column, c.ascending);
    EXPECT_EQ(t.RowTexts(), c.rows);
    // Each SortBy tells the view exactly once that the rows changed.
    EXPECT_EQ(t.view.changed, told + 1);
  }
  // A click sorts up, the next one down.
  t.table.SortByClick(ResultColumn::Patch);
  EXPECT_TRUE(t.table.SortAscending());
  t.table.SortByClick(ResultColumn::Patch);
  EXPECT_FALSE(t.table.SortAscending());
  // After a downward sort by name, group 0 runs c, b, A. So MemberAt(0, 0) is member 2, and
  // RowOfMember(1) is A's place within its group, 2, not a row counted over the whole table.
  EXPECT_EQ(t.table.MemberAt(0, 0), 2u);
  EXPECT_EQ(t.table.RowOfMember(1), 2u);
}

TEST(ResultTable, TicksOnlyMembersAndSaysWhyARefusalStays) {
  TwoGroups t;
  ResultTable& table = t.table;
  // Group rows take no tick; only member rows do.
  EXPECT_FALSE(table.Tickable({true, 0}));
  EXPECT_TRUE(table.Tickable({false, 0}));
  EXPECT_TRUE(table.Tick(0, true).empty());
  EXPECT_TRUE(table.Tick(1, true).empty());
  EXPECT_TRUE(table.Ticked({false, 1}));
  t.view.groups.clear();
  // With b and A ticked, ticking c would leave group 0 with no patch to keep, so Tick refuses and
  // returns the reason.
  const std::string why = table.Tick(2, true);
  EXPECT_TRUE(why.starts_with("One patch of each group must stay")) << why;
  EXPECT_FALSE(table.Ticked({false, 2}));
  // The refused box is shown again as it is.
  EXPECT_EQ(t.view.groups, std::vector<std::size_t>{0});
  EXPECT_EQ(table.Text({true, 0}, ResultColumn::Keep), "2 to move");
  EXPECT_EQ(table.Text({false, 2}, ResultColumn::Keep), "keep");
}

// Space on several selected rows: one press ticks them all, or clears them
// all when every one was ticked; group rows among them count for nothing.
TEST(ResultTable, SpaceOnSelectedRowsTicksOrClearsThemAll) {
  // `markedBefore` is ticked one by one through Tick before TickAll runs on `selected`. `marks` is
  // what the model holds for members 0 to 4 afterwards.
  struct Case {
    const char* name;
    std::vector<std::size_t> markedBefore;
    std::vector<ResultRow> selected;
    std::vector<bool> marks;  // per member after
    bool refused;
  };
  const Case cases[] = {
      {"none ticked: all are", {}, {{false, 1}, {false, 2}, {false, 4}}, {false, true, true, false, true}, false},
      {"some ticked: the rest are", {1}, {{false, 1}, {false, 2}}, {false, true, true, false, false}, false},
      {"all ticked: all are cleared", {1, 4}, {{false, 1}, {false, 4}}, {false, false, false, false, false}, false},
      {"group rows pass", {}, {{true, 0}, {false, 2}, {true, 1}}, {false, false, true, false, false}, false},
      // A whole group: its last one must stay, and says so.
      {"a whole group", {}, {{false, 3}, {false, 4}}, {false, false, false, true, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoGroups t;
    for (const std::size_t m : c.markedBefore) ASSERT_TRUE(t.table.Tick(m, true).empty());
    const std::string why = t.table.TickAll(c.selected);
    EXPECT_EQ(!why.empty(), c.refused) << why;
    if (c.refused) {
      EXPECT_TRUE(why.starts_with("One patch of each group must stay")) << why;
    }
    // Marks live in the model; the table's ticks are only how it shows them.
    for (std::size_t m = 0; m < c.marks.size(); ++m) EXPECT_EQ(t.table.Model().IsMarked(m), c.marks[m]) << m;
  }
  // Every refusal counted, the first said.
  TwoGroups t;
  // Ticking all five: members 0, 1 and 3 are accepted, while 2 and 4 are each refused as the last
  // of their group. The first refusal is spelled out and the second is only counted.
  const std::string why = t.table.TickAll({{false, 0}, {false, 1}, {false, 2}, {false, 3}, {false, 4}});
  EXPECT_TRUE(why.ends_with("(1 other was refused too.)")) << why;
}

// Similar patches: each member's distance is from the patch the group keeps
// now, measured again when marks make another one the kept patch; a copy is
// named with its version.
TEST(ResultTable, SimilarDistancesAreFromTheKeptPatchAndCopiesNameTheirVersion) {
  TempDir dir;
  const std::string c = PatchText("2 17 1 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 99 0 \n");
  const std::string a = dir.Write("a.pch", kSound), a2 = dir.Write("a copy.pch", kSound),
                    b = dir.Write("b.pch", kOtherSound), cPath = dir.Write("c.pch", c);
  ResultGroups groups;
  groups.similar = true;
  groups.similarLines = 2;
  const std::string sound = DigestText(DigestOf(kSound));
  // The distances to the newest are 0, 0, 1 and 2 lines. The last list marks member 1 (a copy) as
  // a copy of member 0; -1 means a member is no one's copy.
  groups.AddSimilarGroup({a, a2, b, cPath}, {0, 0, 1, 2},
                         {sound, sound, DigestText(DigestOf(kOtherSound)), DigestText(DigestOf(c))}, {-1, 0, -1, -1});
  groups.patches = 4;
  ResultTable table;
  table.SetResult(groups, TSectionSet(0x0FC0));
  // The Report cell of each of the four members, taken by member index, not by display order.
  const auto distances = [&table] {
    std::vector<std::string> texts;
    for (std::size_t m = 0; m < 4; ++m) texts.push_back(table.Text({false, m}, ResultColumn::Report));
    return texts;
  };
  struct Case {
    const char* name;
    std::vector<std::size_t> marked;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"as the search measured", {}, {"kept", "copy of a.pch", "1 line", "2 lines"}},
      {"the copy kept", {0}, {"same sound as the kept", "kept", "1 line", "2 lines"}},
      {"a variant kept", {0, 1}, {"1 line", "copy of a.pch, 1 line", "kept", "1 line"}},
      {"the farthest kept", {0, 1, 2}, {"2 lines", "copy of a.pch, 2 lines", "1 line", "kept"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    table.Model().ClearMarks();
    // SetMarked answers Refusal::None when it accepts a mark.
    for (const std::size_t m : k.marked) ASSERT_EQ(table.Model().SetMarked(m, true), ResultsModel::Refusal::None);
    EXPECT_EQ(distances(), k.texts);
  }
  // Sorted by distance, the kept patch leads.
  table.SortBy(ResultColumn::Report, true);
  EXPECT_EQ(table.MemberAt(0, 0), 3u);
  EXPECT_EQ(table.MemberAt(0, 1), 2u);

  // The version moved away: its copy stands for it.
  table.Model().ClearMarks();
  // With a gone, the copy is the first member and now stands as the kept patch. Its distances are
  // measured from the copy, so they equal those from a.
  table.Model().RemoveMembers({a});
  table.Refresh();
  ASSERT_EQ(table.Model().GroupCount(), 1u);
  EXPECT_EQ(table.Text({false, 0}, ResultColumn::Report), "kept");
  EXPECT_EQ(table.Text({false, 1}, ResultColumn::Report), "1 line");
  EXPECT_EQ(table.Text({false, 2}, ResultColumn::Report), "2 lines");
}

// The patch the search chose to keep (the newest version) stays the kept
// one while it is not marked, also after a move took others away; marked,
// the first one not marked is kept.
TEST(ResultTable, TheSearchsKeptPatchLeadsWhileItIsNotMarked) {
  TempDir dir;
  const std::string a = dir.Write("a.pch", kSound), b = dir.Write("b.pch", kOtherSound),
                    c = dir.Write("c.pch", kOtherSound + " ");
  ResultGroups groups;
  groups.similar = true;
  groups.similarLines = 2;
  // The last argument names member 2 (c) as the patch the search chose to keep. The copy list is
  // empty because no member copies another.
  groups.AddSimilarGroup({a, b, c}, {1, 0, 0},
                         {DigestText(DigestOf(kSound)), DigestText(DigestOf(kOtherSound)),
                          DigestText(DigestOf(kOtherSound + " "))},
                         {}, 2);
  groups.patches = 3;
  ResultTable table;
  table.SetResult(groups, TSectionSet(0x0FC0));
  struct Case {
    const char* name;
    std::vector<std::size_t> marked;
    std::size_t kept;
  };
  for (const Case& k : {Case{"none marked", {}, 2}, Case{"another marked", {0}, 2}, Case{"it marked", {2}, 0},
                        Case{"it and the first marked", {0, 2}, 1}}) {
    SCOPED_TRACE(k.name);
    table.Model().ClearMarks();
    for (const std::size_t m : k.marked) ASSERT_EQ(table.Model().SetMarked(m, true), ResultsModel::Refusal::None);
    EXPECT_EQ(table.Model().KeeperOf(0), k.kept);
    EXPECT_EQ(table.Text({false, k.kept}, ResultColumn::Report), "kept");
    EXPECT_EQ(table.Text({false, k.kept}, ResultColumn::Keep), "keep");
  }
  // The marks of the last case stand, so b is kept and names the group.
  EXPECT_EQ(table.Text({true, 0}, ResultColumn::Patch), "3 patches: b.pch");
  table.Model().ClearMarks();
  table.Model().RemoveMembers({a});
  table.Refresh();
  // After a is removed, c moves from index 2 to index 1 and is still the kept patch.
  EXPECT_EQ(table.Model().KeeperOf(0), 1u);
  EXPECT_EQ(table.Text({false, 1}, ResultColumn::Report), "kept");
}

TEST(ResultTable, PathFilterNarrowsTheRowsAndMarksTheMatches) {
  TwoGroups t;
  ResultTable& table = t.table;
  // Member 3 (d) is ticked, so e becomes group 1's kept patch, and the filtered group rows are
  // headed "e.pch".
  ASSERT_TRUE(table.Tick(3, true).empty());
  struct Case {
    const char* text;
    std::vector<std::string> rows;
    std::string count;
  };
  const Case cases[] = {
      {"E.PCH", {"2 patches: e.pch", "d.pch", "e.pch"}, "1 of 2 groups"},
      {"copy", {"3 patches: b.pch", "b.pch", "A.pch", "c.pch", "2 patches: e.pch", "d.pch", "e.pch"}, "2 of 2 groups"},
      {"nowhere", {}, "No path contains this text"},
      {"", {"3 patches: b.pch", "b.pch", "A.pch", "c.pch", "2 patches: e.pch", "d.pch", "e.pch"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    table.SetPathFilter(c.text);
    EXPECT_EQ(t.RowTexts(), c.rows);
    EXPECT_EQ(table.Model().ShownCountText(), c.count);
  }
  table.SetPathFilter("e.pch");
  EXPECT_TRUE(table.Matches({false, 4}));
  EXPECT_FALSE(table.Matches({false, 3}));
  EXPECT_FALSE(table.Matches({true, 1}));
  // The filter hides nothing from the marks: d stays ticked, though only e matches.
  EXPECT_TRUE(table.Ticked({false, 3}));
  EXPECT_EQ(table.ShownGroupCount(), 1u);
  // A hidden group has no row (-1). Group 1 is the only one shown, so its row is 0.
  EXPECT_EQ(table.RowOfGroup(0), -1);
  EXPECT_EQ(table.RowOfGroup(1), 0);
  EXPECT_EQ(table.FlatRowOfGroup(0), -1);
  EXPECT_EQ(table.FlatRowOfGroup(1), 0);
  table.SetPathFilter("");
  // Without a filter, group 1's row comes after group 0's row and its three members: 1 + 3 = 4.
  EXPECT_EQ(table.FlatRowOfGroup(1), 4);
}

TEST(ResultTable, RefreshShowsWhatAMoveLeftAndTheComparisonIsOfTheKeptPatch) {
  TwoGroups t;
  ResultTable& table = t.table;
  // A member is compared with the kept patch of its group.
  const auto [kept, other] = table.ComparedFor({false, 2});
  EXPECT_EQ(kept, 0u);
  EXPECT_EQ(other, 2u);
  // The kept patch, and a group row, against the next.
  EXPECT_EQ(table.ComparedFor({false, 0}), (std::pair<std::size_t, std::size_t>{0, 1}));
  // Group 1's row gives its kept patch, d (3), and the next member, e (4).
  EXPECT_EQ(table.ComparedFor({true, 1}), (std::pair<std::size_t, std::size_t>{3, 4}));
  EXPECT_NE(table.ComparisonFor({false, 2}).find("c.pch"), std::string::npos);

  // Removing d leaves group 1 with a single patch, so the group disappears after Refresh.
  table.Model().RemoveMembers({t.paths[3]});
  const int told = t.view.changed;
  table.Refresh();
  EXPECT_EQ(t.view.changed, told + 1);
  // Checked against `told`, which works because every change so far has been announced with both a
  // changing and a changed call.
  EXPECT_EQ(t.view.changing, told + 1);
  EXPECT_EQ(t.RowTexts(), (std::vector<std::string>{"3 patches: b.pch", "b.pch", "A.pch", "c.pch"}));
}

TEST(ResultTable, SimilarPatchesHaveTheirOwnColumns) {
  TempDir dir;
  const std::string a = dir.Write("a.pch", kSound), b = dir.Write("b.pch", kOtherSound);
  ResultGroups groups;
  groups.similar = true;
  groups.similarLines = 2;
  // The digests are those of the bytes now, so the Content column can say each member is as the
  // search read it.
  groups.AddSimilarGroup({a, b}, {0, 2}, {DigestText(DigestOf(kSound)), DigestText(DigestOf(kOtherSound))});
  ResultTable table;
  table.SetResult(groups, TSectionSet(0x0FC0));
  EXPECT_EQ(table.Heading(ResultColumn::Content), "Since the search");
  EXPECT_EQ(table.Heading(ResultColumn::Report), "Lines from the kept");
  EXPECT_EQ(table.Text({false, 0}, ResultColumn::Report), "kept");
  EXPECT_EQ(table.Text({false, 1}, ResultColumn::Report), "2 lines");
  EXPECT_EQ(table.Text({false, 1}, ResultColumn::Content), "as the search read it");
  EXPECT_NE(table.Tip({true, 0}, ResultColumn::Patch).find("each within 2 lines of another"), std::string::npos);
  // Down by distance, the member at 2 lines comes before the kept one.
  table.SortBy(ResultColumn::Report, false);
  EXPECT_EQ(table.MemberAt(0, 0), 1u);
}

// The tabs, with the duplicates' and the similar patches' models.
struct Tabs : ResultTabsView {
  // The models are declared before `tabs`, so they are built before it takes them in its
  // constructor.
  ResultsModel duplicates, similar;
  ResultTabs tabs{duplicates, similar};
  std::vector<ResultTab> shown;
  std::vector<std::string> titles;
  Tabs() { tabs.SetView(this); }
  void ShowTabs(const std::vector<ResultTab>& t, const std::vector<std::string>& s) override {
    shown = t;
    titles = s;
  }
};

TEST(ResultTabs, WhichTabsThereAreTheirTitlesAndWhichOpens) {
  TempDir dir;
  const std::string a = dir.Write("a.pch", kSound), b = dir.Write("b.pch", kSound);
  ResultGroups one;
  one.AddGroup({a, b});
  ResultGroups similarOne = one;
  similarOne.similar = true;
  similarOne.similarLines = 3;
  // Similar groups carry a distance and a digest per member in addition to the duplicates' groups.
  similarOne.distances = {0, 0};
  similarOne.digests = {"", ""};
  // `similar` alone does not open the Similar tab. The case with similarLines set but no groups
  // gets the tab, and this one does not.
  ResultGroups noneLookedFor;
  noneLookedFor.similar = true;
  ResultGroups noneFound = noneLookedFor;
  noneFound.similarLines = 3;
  SearchResult failed;
  // The counts in this failed search's Errors title come from these fields.
  failed.errors = {"x.pch"};
  failed.errorReasons = {TFailure{"Rejected", "x.pch", "broken"}};
  failed.unreadableFolders = {"locked"};

  struct Case {
    const char* name;
    ResultGroups duplicates;
    ResultGroups similar;
    SearchResult facts;
    std::vector<ResultTab> tabs;
    std::vector<std::string> titles;
    ResultTab first;
  };
  const Case cases[] = {
      {"duplicates only", one, noneLookedFor, {}, {ResultTab::Duplicates, ResultTab::Errors},
       {"Duplicates (1)", "Errors (0)"}, ResultTab::Duplicates},
      {"similar looked for, none found", one, noneFound, {}, {ResultTab::Duplicates, ResultTab::Similar, ResultTab::Errors},
       {"Duplicates (1)", "Similar (0)", "Errors (0)"}, ResultTab::Duplicates},
      {"only similar", {}, similarOne, failed, {ResultTab::Duplicates, ResultTab::Similar, ResultTab::Errors},
       {"Duplicates (0)", "Similar (1)", "Errors (2)"}, ResultTab::Similar},
      {"only errors", {}, noneLookedFor, failed, {ResultTab::Duplicates, ResultTab::Errors},
       {"Duplicates (0)", "Errors (2)"}, ResultTab::Errors},
      {"nothing", {}, noneLookedFor, {}, {ResultTab::Duplicates, ResultTab::Errors},
       {"Duplicates (0)", "Errors (0)"}, ResultTab::Duplicates},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tabs t;
    t.duplicates.SetResult(c.duplicates, TSectionSet(0x0FC0));
    t.similar.SetResult(c.similar, TSectionSet(0x0FC0));
    // The first argument here carries the errors behind the Errors title. The next test passes its
    // stopped and outdated results as the second argument, which feeds the line above each list.
    t.tabs.SetResult(c.facts, {});
    EXPECT_EQ(t.shown, c.tabs);
    EXPECT_EQ(t.titles, c.titles);
    EXPECT_EQ(t.tabs.First(), c.first);
  }
}

TEST(ResultTabs, TheLineAboveEachListSaysWhatItIs) {
  Tabs t;
  ResultGroups similar;
  similar.similar = true;
  similar.similarLines = 1;
  t.similar.SetResult(similar, TSectionSet(0x0FC0));
  SearchResult stopped;
  stopped.aborted = true;
  t.tabs.SetResult({}, stopped);
  const std::string mode = t.tabs.ModeText(ResultTab::Similar);
  EXPECT_TRUE(mode.starts_with("The search was stopped before it finished")) << mode;
  EXPECT_NE(mode.find("within 1 line (changed"), std::string::npos) << mode;
  EXPECT_TRUE(mode.ends_with("No similar patches were found.")) << mode;
  // For a plain duplicate search the tab gives the same text as the free function ModeText with
  // these arguments.
  EXPECT_EQ(t.tabs.ModeText(ResultTab::Duplicates), ModeText(false, false, false, 0));

  SearchResult outdated;
  outdated.outdated = true;
  t.tabs.SetResult({}, outdated);
  EXPECT_TRUE(t.tabs.ModeText(ResultTab::Similar).starts_with("The patch list has changed since the search"));
  // Setting empty groups, which are not similar, on the similar model makes the tab say no such
  // search was made.
  t.similar.SetResult({}, TSectionSet(0x0FC0));
  EXPECT_TRUE(t.tabs.ModeText(ResultTab::Similar).starts_with("The last search did not look for similar patches"));
}

// A move from either list: the totals count the patches left, the titles
// the groups left, and a group left with one patch is gone.
TEST(ResultTabs, CountsFollowWhatAMoveLeft) {
  TempDir dir;
  const std::string a = dir.Write("a.pch", kSound), a2 = dir.Write("a2.pch", kSound),
                    b = dir.Write("b.pch", kOtherSound), c = dir.Write("c.pch", kOtherSound + " "),
                    d = dir.Write("d.pch", kSound + " ");
  ResultGroups duplicates;
  duplicates.AddGroup({a, a2});
  // `a` is in both lists, and the five patches written are counted once for the totals.
  duplicates.patches = 5;
  ResultGroups similar;
  similar.similar = true;
  similar.similarLines = 1;
  similar.AddSimilarGroup({a, b}, {0, 1}, {"", ""});
  similar.AddSimilarGroup({c, d}, {0, 1}, {"", ""});
  similar.patches = 5;
  Tabs t;
  t.duplicates.SetResult(duplicates, TSectionSet(0x0FC0));
  t.similar.SetResult(similar, TSectionSet(0x0FC0));
  t.tabs.SetResult({}, {});
  EXPECT_TRUE(t.tabs.TotalsText().starts_with("Patches: 5    Duplicate groups: 1")) << t.tabs.TotalsText();
  EXPECT_EQ(t.titles, (std::vector<std::string>{"Duplicates (1)", "Similar (2)", "Errors (0)"}));

  // As a move does: from its own list, and then from the other.
  t.similar.RemoveMembers({c});
  // The model the move came from removes the patch itself, and the other list is told afterwards.
  // The similar group {c, d}, left with only d, disappears.
  t.duplicates.OtherMoveEnded({c});
  t.tabs.Refresh();
  EXPECT_TRUE(t.tabs.TotalsText().starts_with("Patches: 4    Duplicate groups: 1")) << t.tabs.TotalsText();
  EXPECT_EQ(t.titles, (std::vector<std::string>{"Duplicates (1)", "Similar (1)", "Errors (0)"}));
  EXPECT_EQ(t.similar.Groups().Member(0, 0), a);

  t.duplicates.RemoveMembers({a2});
  // The duplicates group {a, a2} is left with only a and disappears, so there are no duplicate
  // groups left while the similar group with a remains.
  t.similar.OtherMoveEnded({a2});
  t.tabs.Refresh();
  EXPECT_TRUE(t.tabs.TotalsText().starts_with("Patches: 3    Duplicate groups: 0")) << t.tabs.TotalsText();
  EXPECT_EQ(t.titles, (std::vector<std::string>{"Duplicates (0)", "Similar (1)", "Errors (0)"}));
}

}  // namespace
