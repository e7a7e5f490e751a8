// Which patch of a group stays: the keep rules, the protected folders, and
// the path forms they compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "resolve/resolve_plan.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Words are comma-separated and may have a space after the comma. An empty text, an empty word or
// an unknown word makes the parse fail.
TEST(KeepRules, ParseWordsInOrder) {
  std::string unknown;
  EXPECT_EQ(ParseKeepRules("first", unknown), std::vector<KeepRule>{KeepRule::First});
  EXPECT_EQ(ParseKeepRules("newest, shortest-path", unknown),
            (std::vector<KeepRule>{KeepRule::Newest, KeepRule::ShortestPath}));
  for (const char* bad : {"", "newest,", "latest", "oldest,,first"}) {
    EXPECT_FALSE(ParseKeepRules(bad, unknown)) << bad;
  }
  // On failure, `unknown` receives the word that was not recognised, here the second one.
  ParseKeepRules("oldest,biggest", unknown);
  EXPECT_EQ(unknown, "biggest");
}

TEST(KeepRules, ChooseOneKeeperPerGroupByTieBreaks) {
  TempDir dir;
  // Modification times: b is the newest, a and long-name tie as the oldest.
  const auto now = fs::file_time_type::clock::now();
  const std::string a = dir.Write("a.pch", "x"), b = dir.Write("b.pch", "x"),
                    longer = dir.Write("long-name.pch", "x"), deep = dir.Write("x/deep.pch", "x");
  fs::last_write_time(a, now - std::chrono::hours(2));
  fs::last_write_time(longer, now - std::chrono::hours(2));
  fs::last_write_time(b, now);
  fs::last_write_time(deep, now - std::chrono::hours(1));
  const std::string missing = dir / "gone.pch";
  // The missing path comes first, so First must pass over it to reach a.
  const std::vector<std::string> group = {missing, a, b, longer, deep};

  struct Case {
    std::vector<KeepRule> rules;
    std::string keeper;
  };
  // Oldest ties a with long-name, and a wins by list order unless LongestPath follows.
  // ShortestPath ties a with b, and a is earlier. In Newest then Oldest, b is the only newest, so
  // Oldest is never consulted.
  for (const Case& c : {Case{{KeepRule::First}, a},  // the first that is there
                        Case{{KeepRule::Newest}, b},
                        Case{{KeepRule::Oldest}, a},
                        Case{{KeepRule::Oldest, KeepRule::LongestPath}, longer},
                        Case{{KeepRule::ShortestPath}, a},
                        Case{{KeepRule::LongestPath}, longer},
                        Case{{KeepRule::Newest, KeepRule::Oldest}, b}}) {
    const TResolvePlan plan = MakeResolvePlan({group}, c.rules, {}, TSectionSet());
    std::vector<std::string> kept;
    for (const TPlanMember& member : plan.groups[0].members)
      if (member.keep) kept.push_back(member.path);
    EXPECT_EQ(kept, std::vector<std::string>{c.keeper}) << KeepRuleWord(c.rules.front());
    // Five members, one kept, and the missing one not counted: 5 - 1 - 1 = 3.
    EXPECT_EQ(plan.MoveCount(), 3u);  // the one that is gone moves nothing
  }
}

TEST(KeepRules, ProtectedFoldersKeepAllTheirMembers) {
  TempDir dir;
  // Sizes 2 to 7 bytes make MoveBytes show which members moved.
  const std::string a = dir.Write("bank/a.pch", "xx"), b = dir.Write("ref/b.pch", "xxx"),
                    c = dir.Write("ref/sub/c.pch", "xxxx"), d = dir.Write("reference/d.pch", "xxxxx"),
                    e = dir.Write("e.pch", "xxxxxx"), f = dir.Write("f.pch", "xxxxxxx");
  // ref/ is given with a trailing separator. none holds no member of any group.
  const TResolvePlan plan =
      MakeResolvePlan({{a, b, c, d}, {e, f}}, std::vector<KeepRule>{KeepRule::First}, {dir / "ref/", dir / "none"},
                      TSectionSet());
  auto marks = [&](std::size_t g) {
    std::vector<bool> keep;
    for (const TPlanMember& member : plan.groups[g].members) keep.push_back(member.keep);
    return keep;
  };
  // "reference" is not below "ref"; with a protected member, the rules choose none.
  EXPECT_EQ(marks(0), (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(plan.groups[0].members[1].inProtectedFolder);
  EXPECT_EQ(marks(1), (std::vector<bool>{true, false}));
  // Kept are b and c, protected, and e, by First: 3 in all.
  EXPECT_EQ(plan.KeepCount(), 3u);
  // The moved members are a (2 bytes), d (5) and f (7), so MoveBytes is 14.
  EXPECT_EQ(plan.MoveBytes(), 2u + 5u + 7u);
  // A protected folder that holds no member of any group is reported back.
  EXPECT_EQ(plan.emptyProtectedFolders, std::vector<std::string>{dir / "none"});
}

// A protected folder named through a link, or a search through a link to
// the folder that holds the protected one: the same folder all the same.
TEST(KeepRules, ProtectedFoldersAreKnownUnderAnyName) {
  TempDir dir;
  const std::string a = dir.Write("coll/bank1/a.pch", "x"), b = dir.Write("coll/bank2/b.pch", "x");
  if (!testing::MakeSymlink(dir / "coll", dir / "alias"))
    GTEST_SKIP() << "no symbolic links can be made here (Wine makes none; Windows needs the right to)";
  const std::string viaAlias = dir / "alias/bank1/a.pch", otherViaAlias = dir / "alias/bank2/b.pch";
  struct Case {
    std::vector<std::string> group;
    std::string protect;
    std::vector<bool> keep;
  };
  // The four cases: the protected folder by its real name with members named through the link; the
  // reverse; the link itself, which protects the whole of coll so both stay; and a trailing
  // separator.
  for (const Case& c : {Case{{otherViaAlias, viaAlias}, dir / "coll/bank1", {false, true}},
                        Case{{b, a}, dir / "alias/bank1", {false, true}},
                        Case{{b, a}, dir / "alias", {true, true}},
                        Case{{otherViaAlias, viaAlias}, dir / "coll/bank1/", {false, true}}}) {
    const TResolvePlan plan =
        MakeResolvePlan({c.group}, std::vector<KeepRule>{KeepRule::First}, {c.protect}, TSectionSet());
    std::vector<bool> keep;
    for (const TPlanMember& member : plan.groups[0].members) keep.push_back(member.keep);
    EXPECT_EQ(keep, c.keep) << c.protect << " for " << c.group[1];
    EXPECT_TRUE(plan.emptyProtectedFolders.empty()) << c.protect;
  }
  // bank3 holds no member, so it is listed as empty even though the members are named through the
  // link.
  const TResolvePlan plan =
      MakeResolvePlan({{otherViaAlias, viaAlias}}, std::vector<KeepRule>{KeepRule::First}, {dir / "coll/bank3"},
                      TSectionSet());
  EXPECT_EQ(plan.emptyProtectedFolders, std::vector<std::string>{dir / "coll/bank3"});
}

// Patches that lack every compared section match on nothing: their group
// stays whole unless it is asked for.
TEST(KeepRules, GroupsWithoutAnyComparedSectionStayWhole) {
  TempDir dir;
  const std::string withNotes = testing::PatchText("1 3 0 0 \n", "", "", "1 Osc\n", "a note\n");
  const std::string noNotes = testing::PatchText("1 3 0 0 \n", "", "");
  const std::string a = dir.Write("a.pch", noNotes), b = dir.Write("b.pch", noNotes),
                    empty = dir.Write("empty.pch", ""), binary = dir.Write("binary.pch", std::string("\x01\xff\0z", 4)),
                    c = dir.Write("c.pch", withNotes), d = dir.Write("d.pch", withNotes);
  // notes sets only bit 5. dumps, 0x0FC0, sets bits 6 to 11.
  const TSectionSet notes(1u << 5), dumps(0x0FC0);
  // Group 0 holds a gone path and two patches without notes. Group 1 has notes. Group 2 is an
  // empty file and a binary one.
  const std::vector<std::vector<std::string>> groups = {{dir / "gone.pch", a, b}, {c, d}, {empty, binary}};
  const std::vector<KeepRule> first{KeepRule::First};
  auto moving = [](const TResolvePlan& plan) {
    std::vector<std::size_t> counts;
    for (const TPlanGroup& group : plan.groups)
      counts.push_back(static_cast<std::size_t>(std::count_if(group.members.begin(), group.members.end(),
                                                              [](const TPlanMember& m) { return !m.keep; })));
    return counts;
  };
  const TResolvePlan onNotes = MakeResolvePlan(groups, first, {}, notes);
  EXPECT_TRUE(onNotes.groups[0].allComparedMissing);
  EXPECT_FALSE(onNotes.groups[1].allComparedMissing);
  EXPECT_TRUE(onNotes.groups[2].allComparedMissing);
  // Only group 1 has notes to compare, so only there does a member move. The other groups keep
  // every member.
  EXPECT_EQ(moving(onNotes), (std::vector<std::size_t>{0, 1, 0}));
  EXPECT_EQ(onNotes.groups[0].members[1].keepReason, KeepReason::AllComparedMissing);
  // An empty file and one of binary bytes have no dump either.
  const TResolvePlan onDumps = MakeResolvePlan({{empty, binary}, {a, b}}, first, {}, dumps);
  EXPECT_TRUE(onDumps.groups[0].allComparedMissing);
  EXPECT_FALSE(onDumps.groups[1].allComparedMissing);

  // The fifth argument brings those groups in. Group 0 now moves 2, the gone path and b, and group
  // 2 moves binary.
  TResolvePlan included = MakeResolvePlan(groups, first, {}, notes, true);
  EXPECT_EQ(moving(included), (std::vector<std::size_t>{2, 1, 1}));
  // The mark is kept when the rules are applied again.
  MarkByRules(included, first, {});
  // MarkByRules, run without that flag, returns to the counts of the plan made without it.
  EXPECT_EQ(moving(included), (std::vector<std::size_t>{0, 1, 0}));
}

// The keeper is a regular file rather than a link in every rule; a member
// that is a kept patch's own file stays; one that is gone moves nothing.
TEST(KeepRules, ThePlanLeavesWhatTheKeptPatchNeeds) {
  TempDir dir;
  const std::string file = dir.Write("z/long/path/file.pch", "xyz"), other = dir.Write("other.pch", "xyz"),
                    third = dir.Write("third.pch", "xyz"), link = dir / "ref/a.pch";
  fs::create_directories(testing::NativePath(dir / "ref"));
  if (!testing::MakeSymlink(file, link))
    GTEST_SKIP() << "no symbolic links can be made here (Wine makes none; Windows needs the right to)";
  // The link is listed first and has the shorter path, yet the regular file is kept under each
  // rule.
  for (const std::vector<KeepRule>& rules : {std::vector<KeepRule>{KeepRule::First}, {KeepRule::ShortestPath},
                                             {KeepRule::Newest}, {KeepRule::Oldest}}) {
    const TResolvePlan plan = MakeResolvePlan({{link, file}}, rules, {}, TSectionSet());
    EXPECT_FALSE(plan.groups[0].members[0].keep) << KeepRuleWord(rules[0]);
    EXPECT_TRUE(plan.groups[0].members[1].keep) << KeepRuleWord(rules[0]);
  }
  // A protected link keeps its file, a hard link of a kept patch stays too,
  // and a gone member is not counted.
  fs::create_hard_link(testing::NativePath(other), testing::NativePath(dir / "hard.pch"));
  const std::string hard = dir / "hard.pch", gone = dir / "gone.pch";
  // ref is protected, so the link is kept as protected. file stays as the kept patch's own file,
  // and so does hard, a hard link to the kept other.
  const TResolvePlan plan = MakeResolvePlan({{link, file, third, gone}, {other, hard}},
                                            std::vector<KeepRule>{KeepRule::First}, {dir / "ref"}, TSectionSet());
  std::vector<std::string> staying, moving;
  for (const TPlanGroup& group : plan.groups)
    for (const TPlanMember& member : group.members) {
      if (member.sameFileAsKept) staying.push_back(member.path);
      if (!member.keep) moving.push_back(member.path);
    }
  EXPECT_EQ(staying, (std::vector<std::string>{file, hard}));
  EXPECT_EQ(plan.groups[0].members[0].keepReason, KeepReason::Protected);
  EXPECT_EQ(plan.groups[0].members[1].keepReason, KeepReason::SameFileAsKept);
  EXPECT_EQ(plan.groups[1].members[1].keepReason, KeepReason::SameFileAsKept);
  // third and gone are not kept, but only third is counted: one move of 3 bytes.
  EXPECT_EQ(moving, (std::vector<std::string>{third, gone}));
  EXPECT_EQ(plan.MoveCount(), 1u);
  EXPECT_EQ(plan.MoveBytes(), 3u);
}

// Moves limited to some folders: a member outside them stays as a protected
// one does, and then no member inside need stay.
TEST(KeepRules, OnlyUnderFoldersLimitWhatMoves) {
  TempDir dir;
  const std::string packA = dir.Write("packs/a/x.pch", "x"), packA2 = dir.Write("packs/a/y.pch", "x"),
                    packB = dir.Write("packs/b/x.pch", "x"), mine = dir.Write("mine/x.pch", "x"),
                    prot = dir.Write("packs/a/keep/x.pch", "x");
  using R = KeepReason;
  struct Case {
    std::string name;
    std::vector<std::string> group, protect, onlyUnder;
    // None is the only reason given to a member that moves.
    std::vector<R> reasons;  // None: moves
  };
  const std::vector<Case> cases = {
      {"a member outside stays, every one inside moves", {mine, packA, packA2}, {}, {dir / "packs/a"},
       {R::OutsideOnlyUnder, R::None, R::None}},
      {"all inside: the rules keep one", {packA, packB}, {}, {dir / "packs"}, {R::Chosen, R::None}},
      {"several folders", {packA, packB, mine}, {}, {dir / "packs/a", dir / "packs/b/"},
       {R::None, R::None, R::OutsideOnlyUnder}},
      {"protected inside the limit stays", {packA, prot}, {dir / "packs/a/keep"}, {dir / "packs/a"}, {R::None, R::Protected}},
      {"protected wins over outside", {mine, packA}, {dir / "mine"}, {dir / "packs"}, {R::Protected, R::None}},
      {"a folder by a longer name is not below", {packA, mine}, {}, {dir / "pack"},
       {R::OutsideOnlyUnder, R::OutsideOnlyUnder}},
  };
  for (const Case& c : cases) {
    // The fifth argument is false. The sixth lists the folders that moves are limited to.
    const TResolvePlan plan =
        MakeResolvePlan({c.group}, std::vector<KeepRule>{KeepRule::First}, c.protect, TSectionSet(), false, c.onlyUnder);
    std::vector<R> reasons;
    for (const TPlanMember& member : plan.groups[0].members) {
      reasons.push_back(member.keepReason);
      // A member is kept exactly when it has a reason. An OutsideOnlyUnder reason must also set
      // the member's flag.
      EXPECT_EQ(member.keep, member.keepReason != R::None) << c.name << ": " << member.path;
      EXPECT_TRUE(member.keepReason != R::OutsideOnlyUnder || member.outsideOnlyUnder) << c.name << ": " << member.path;
    }
    EXPECT_EQ(reasons, c.reasons) << c.name;
  }
  // elsewhere holds no member and is reported as empty. mine holds one and is not.
  const TResolvePlan plan = MakeResolvePlan({{packA, mine}}, std::vector<KeepRule>{KeepRule::First}, {}, TSectionSet(),
                                            false, {dir / "mine", dir / "elsewhere"});
  EXPECT_EQ(plan.emptyOnlyUnderFolders, std::vector<std::string>{dir / "elsewhere"});
  EXPECT_TRUE(plan.emptyProtectedFolders.empty());

  // The same folder under another name is the same limit.
  if (!testing::MakeSymlink(dir / "packs", dir / "alias"))
    GTEST_SKIP() << "no symbolic links can be made here (Wine makes none; Windows needs the right to)";
  // alias/a names packs/a through the link, so mine is outside the limit and packA inside it.
  const TResolvePlan viaAlias = MakeResolvePlan({{mine, packA}}, std::vector<KeepRule>{KeepRule::First}, {},
                                                TSectionSet(), false, {dir / "alias/a"});
  EXPECT_EQ(viaAlias.groups[0].members[0].keepReason, R::OutsideOnlyUnder);
  EXPECT_EQ(viaAlias.groups[0].members[1].keepReason, R::None);
  EXPECT_TRUE(viaAlias.emptyOnlyUnderFolders.empty());
}

// The kept patch says what chose it: the last tie-break that was needed.
TEST(KeepRules, TheChoiceSaysWhatDecided) {
  TempDir dir;
  const auto now = fs::file_time_type::clock::now();
  // old1 and old-two share the older time. "old1.pch" is the shorter name.
  const std::string old1 = dir.Write("old1.pch", "x"), old2 = dir.Write("old-two.pch", "x"),
                    fresh = dir.Write("fresh.pch", "x"), gone = dir / "gone.pch";
  fs::last_write_time(testing::NativePath(old1), now - std::chrono::hours(2));
  fs::last_write_time(testing::NativePath(old2), now - std::chrono::hours(2));
  fs::last_write_time(testing::NativePath(fresh), now);
  struct Case {
    std::string name;
    std::vector<std::string> group;
    std::vector<KeepRule> rules;
    std::string kept;
    ChoiceBasis choice;
    KeepRule rule;
  };
  // In the third case Oldest drops fresh, and ShortestPath picks old1 over old-two, so
  // ShortestPath is reported. Where every rule ties, or the rule is First, the basis is list
  // order. A gone rival gives StillThere, and a single member gives OnlyCandidate.
  const std::vector<Case> cases = {
      {"one rule decides", {old1, fresh}, {KeepRule::Newest}, fresh, ChoiceBasis::Rule, KeepRule::Newest},
      {"a tie broken by the next rule", {old2, old1}, {KeepRule::Oldest, KeepRule::ShortestPath}, old1,
       ChoiceBasis::Rule, KeepRule::ShortestPath},
      {"the deepest rule any other needed", {old2, fresh, old1}, {KeepRule::Oldest, KeepRule::ShortestPath}, old1,
       ChoiceBasis::Rule, KeepRule::ShortestPath},
      {"every rule ties", {old1, old2}, {KeepRule::Oldest}, old1, ChoiceBasis::ListOrder, KeepRule::First},
      {"first is list order", {old2, fresh}, {KeepRule::First}, old2, ChoiceBasis::ListOrder, KeepRule::First},
      {"the others are gone", {gone, old1}, {KeepRule::Newest}, old1, ChoiceBasis::StillThere, KeepRule::First},
      {"alone", {old1}, {KeepRule::Newest}, old1, ChoiceBasis::OnlyCandidate, KeepRule::First},
  };
  for (const Case& c : cases) {
    const TResolvePlan plan = MakeResolvePlan({c.group}, c.rules, {}, TSectionSet());
    for (const TPlanMember& member : plan.groups[0].members) {
      if (member.path != c.kept) {
        EXPECT_FALSE(member.keep) << c.name << ": " << member.path;
        continue;
      }
      EXPECT_EQ(member.keepReason, KeepReason::Chosen) << c.name;
      EXPECT_EQ(member.choice, c.choice) << c.name;
      // choiceRule is checked only when a rule decided.
      if (c.choice == ChoiceBasis::Rule) {
        EXPECT_EQ(member.choiceRule, c.rule) << c.name;
      }
    }
  }
}

// AbsoluteNormalPath resolves a path against the base and removes ".", "..", repeated separators
// and a trailing separator. ".." never climbs above the root.
TEST(PathForms, AbsoluteNormalAndBelow) {
  struct Case {
    std::string path, base, normal;
  };
#ifdef _WIN32
  // Both separators are read, '\\' is written; a drive or a share is the
  // root, whatever ".." says; names are the same in any case.
  for (const Case& c : {Case{"a/b", "C:\\home\\u", "C:\\home\\u\\a\\b"},
                        Case{"D:/x//y/./z/", "C:\\ignored", "D:\\x\\y\\z"},
                        Case{"..\\c", "C:\\home\\u", "C:\\home\\c"}, Case{"C:\\..", "C:\\", "C:\\"},
                        Case{".", "C:\\", "C:\\"}, Case{"p/../../..", "C:\\a", "C:\\"},
                        Case{"\\\\server\\share\\a\\..\\..\\b", "C:\\", "\\\\server\\share\\b"},
                        Case{"//server/share/", "C:\\", "\\\\server\\share\\"},
                        // From the root of the base's drive or share; from a drive's own folder.
                        Case{"/tmp/x", "Z:\\work", "Z:\\tmp\\x"},
                        Case{"\\x", "\\\\server\\share\\y", "\\\\server\\share\\x"},
                        Case{"c:x", "C:\\a", "C:\\a\\x"}, Case{"D:x", "C:\\a", "D:\\x"}}) {
    EXPECT_EQ(AbsoluteNormalPath(c.path, c.base), c.normal) << c.path;
  }
  // On Windows, case is ignored, including non-ASCII letters such as "Käse" against "KÄSE". A
  // folder's trailing separator is allowed, and a different drive is never below.
  EXPECT_TRUE(IsUnderFolder("C:\\a\\b\\c.pch", "C:\\a\\b"));
  EXPECT_TRUE(IsUnderFolder("C:\\a\\b", "c:\\A\\B\\"));
  EXPECT_TRUE(IsUnderFolder("C:\\K\xc3\xa4se\\c", "C:\\K\xc3\x84SE"));
  EXPECT_TRUE(IsUnderFolder("C:\\a\\b\\c", "C:\\"));
  EXPECT_FALSE(IsUnderFolder("C:\\a\\bc\\d", "C:\\a\\b"));
  EXPECT_FALSE(IsUnderFolder("C:\\a", "C:\\a\\b"));
  EXPECT_FALSE(IsUnderFolder("D:\\a\\b", "C:\\a"));
#else
  for (const Case& c : {Case{"a/b", "/home/u", "/home/u/a/b"}, Case{"/x//y/./z/", "/ignored", "/x/y/z"},
                        Case{"../c", "/home/u", "/home/c"}, Case{"/..", "/", "/"}, Case{".", "/", "/"},
                        Case{"p/../../..", "/a", "/"}}) {
    EXPECT_EQ(AbsoluteNormalPath(c.path, c.base), c.normal) << c.path;
  }
  // Here the folder itself counts as below itself and the root holds everything. "bc" is not below
  // "b", and case matters.
  EXPECT_TRUE(IsUnderFolder("/a/b/c.pch", "/a/b"));
  EXPECT_TRUE(IsUnderFolder("/a/b", "/a/b"));
  EXPECT_TRUE(IsUnderFolder("/a/b/c", "/"));
  EXPECT_FALSE(IsUnderFolder("/a/bc/d", "/a/b"));
  EXPECT_FALSE(IsUnderFolder("/a", "/a/b"));
  EXPECT_FALSE(IsUnderFolder("/a/B", "/a/b"));
#endif
}

}  // namespace
}  // namespace pchdupes
