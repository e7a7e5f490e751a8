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
