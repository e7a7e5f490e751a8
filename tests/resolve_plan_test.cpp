// Which patch of a group stays: the keep rules, the protected folders, and
// the path forms they compare.
#include <gtest/gtest.h>

#include <filesystem>

#include "resolve_plan.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(KeepRules, ParseWordsInOrder) {
  std::string unknown;
  EXPECT_EQ(ParseKeepRules("first", unknown), std::vector<KeepRule>{KeepRule::First});
  EXPECT_EQ(ParseKeepRules("newest, shortest-path", unknown),
            (std::vector<KeepRule>{KeepRule::Newest, KeepRule::ShortestPath}));
  for (const char* bad : {"", "newest,", "latest", "oldest,,first"}) {
    EXPECT_FALSE(ParseKeepRules(bad, unknown)) << bad;
  }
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
  const std::vector<std::string> group = {missing, a, b, longer, deep};

  struct Case {
    std::vector<KeepRule> rules;
    std::string keeper;
  };
  for (const Case& c : {Case{{KeepRule::First}, a},  // the first that is there
                        Case{{KeepRule::Newest}, b},
                        Case{{KeepRule::Oldest}, a},
                        Case{{KeepRule::Oldest, KeepRule::LongestPath}, longer},
                        Case{{KeepRule::ShortestPath}, a},
                        Case{{KeepRule::LongestPath}, longer},
                        Case{{KeepRule::Newest, KeepRule::Oldest}, b}}) {
    const TResolvePlan plan = MakeResolvePlan({group}, c.rules, {});
    std::vector<std::string> kept;
    for (const TPlanMember& member : plan.groups[0].members)
      if (member.keep) kept.push_back(member.path);
    EXPECT_EQ(kept, std::vector<std::string>{c.keeper}) << KeepRuleWord(c.rules.front());
    EXPECT_EQ(plan.MoveCount(), 4u);
  }
}

TEST(KeepRules, ProtectedFoldersKeepAllTheirMembers) {
  TempDir dir;
  const std::string a = dir.Write("bank/a.pch", "xx"), b = dir.Write("ref/b.pch", "xxx"),
                    c = dir.Write("ref/sub/c.pch", "xxxx"), d = dir.Write("reference/d.pch", "xxxxx");
  const TResolvePlan plan =
      MakeResolvePlan({{a, b, c, d}, {a, d}}, std::vector<KeepRule>{KeepRule::First}, {dir / "ref/", dir / "none"});
  auto marks = [&](std::size_t g) {
    std::vector<bool> keep;
    for (const TPlanMember& member : plan.groups[g].members) keep.push_back(member.keep);
    return keep;
  };
  // "reference" is not below "ref"; with a protected member, the rules choose none.
  EXPECT_EQ(marks(0), (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(plan.groups[0].members[1].inProtectedFolder);
  EXPECT_EQ(marks(1), (std::vector<bool>{true, false}));
  EXPECT_EQ(plan.KeepCount(), 3u);
  EXPECT_EQ(plan.MoveBytes(), 2u + 5u + 5u);
}

TEST(PathForms, AbsoluteNormalAndBelow) {
  struct Case {
    std::string path, base, normal;
  };
  for (const Case& c : {Case{"a/b", "/home/u", "/home/u/a/b"}, Case{"/x//y/./z/", "/ignored", "/x/y/z"},
                        Case{"../c", "/home/u", "/home/c"}, Case{"/..", "/", "/"}, Case{".", "/", "/"},
                        Case{"p/../../..", "/a", "/"}}) {
    EXPECT_EQ(AbsoluteNormalPath(c.path, c.base), c.normal) << c.path;
  }
  EXPECT_TRUE(IsUnderFolder("/a/b/c.pch", "/a/b"));
  EXPECT_TRUE(IsUnderFolder("/a/b", "/a/b"));
  EXPECT_TRUE(IsUnderFolder("/a/b/c", "/"));
  EXPECT_FALSE(IsUnderFolder("/a/bc/d", "/a/b"));
  EXPECT_FALSE(IsUnderFolder("/a", "/a/b"));
}

}  // namespace
}  // namespace pchdupes
