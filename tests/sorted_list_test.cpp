// The order of the lists: locale-aware, case ignored, nothing lost to case.
#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>

#include "find/sorted_list.h"
#include "platform/collation.h"

namespace pchdupes {
namespace {

// An empty value unsets the variable.
void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

// The locale when no variable names one: the C locale's root collation, or
// on Windows the user's locale.
std::string LocaleWithoutEnvironment() {
#ifdef _WIN32
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  std::string locale(name, name + std::max(length - 1, 0));
  std::replace(locale.begin(), locale.end(), '-', '_');
  return locale;
#else
  return "";
#endif
}

std::vector<std::string> Sorted(const PathOrder& order, std::vector<std::string> paths) {
  TErrorList list;
  list.AddAll(std::move(paths), order);
  return {list.begin(), list.end()};
}

TEST(SortedList, IgnoresCaseKeepsCaseVariantsAndDropsOnlyExactRepeats) {
  const PathOrder order("");
  EXPECT_EQ(Sorted(order, {"b.pch", "pad.pch", "C.pch", "Pad.pch", "a.pch", "pad.pch", "A.pch"}),
            (std::vector<std::string>{"A.pch", "a.pch", "b.pch", "C.pch", "Pad.pch", "pad.pch"}));
  // Byte order decides only between paths equal but for case.
  EXPECT_LT(order.Compare("a.pch", "B.pch"), 0);
  EXPECT_LT(order.Compare("B.pch", "c.pch"), 0);
}

TEST(Collation, NumbersInNamesCountAsNumbersOnlyWhenAsked) {
  const std::unique_ptr<PathCollator> numbers = PathCollator::Open("", true);
  const std::unique_ptr<PathCollator> plain = PathCollator::Open("");
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    int numbers;  // the sign of the comparison with numbers as numbers
    int plain;    // and without
  };
  const Case cases[] = {
      {"a version past nine", "Lead v2.pch", "Lead v10.pch", -1, 1},
      {"numbers, then the rest", "Pad 9 soft.pch", "pad 10.pch", -1, 1},
      {"leading zeros", "v007.pch", "v8.pch", -1, -1},
      {"case ignored", "LEAD V2.pch", "lead v2.pch", 0, 0},
      {"letters as before", "bass.pch", "Arp.pch", 1, 1},
  };
  auto sign = [](int x) { return (x > 0) - (x < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(numbers->Compare(c.a, c.b)), c.numbers) << c.name;
    EXPECT_EQ(sign(numbers->Compare(c.b, c.a)), -c.numbers) << c.name;
    EXPECT_EQ(sign(plain->Compare(c.a, c.b)), c.plain) << c.name;
  }
}

TEST(SortedList, OneScratchForManyKeysGivesEachPathItsOwnKey) {
  // The loader's threads make every key with one scratch each: a short path
  // after a long one, or one with bytes that are not UTF-8, must get the key
  // it gets alone.
  const std::vector<std::string> paths = {
      "/music/Банк 7/Дрон с длинным именем и ещё более длинным хвостом.pch",
      "a",
      "caf\xe9 \xff.pch",
      "",
      "/music/Fläche 3/Glöckchen.pch",
      "Ñandú",
  };
  for (const char* locale : {"", "sv_SE"}) {
    const PathOrder order(locale);
    TSortKeyScratch scratch;
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[pass == 0 ? k : paths.size() - 1 - k];
        std::string shared = "x", alone = "x";
        order.AppendSortKey(path, shared, scratch);
        TSortKeyScratch fresh;
        order.AppendSortKey(path, alone, fresh);
        EXPECT_EQ(shared, alone) << "locale \"" << locale << "\", path " << path;
      }
    }
  }
}

TEST(SortedList, KeysMadeBeforehandGiveTheSameOrder) {
  // Keys made while loading, in two parts put together as the loader's
  // threads do; they serve only for a list that was empty, and keys that
  // do not fit the batch are not used.
  const PathOrder order("sv_SE");
  const std::vector<std::string> first{"zebra", "ålen", "Apa", "apa", "ålen"};
  const std::vector<std::string> second{"b", "Zebra", "åa"};
  TSortKeys part1, part2, keys;
  for (const std::string& path : first) part1.Add(order, path);
  for (const std::string& path : second) part2.Add(order, path);
  keys.Append(part1);
  keys.Append(part2);
  std::vector<std::string> all = first;
  all.insert(all.end(), second.begin(), second.end());
  const std::vector<std::string> expected = Sorted(order, all);

  TErrorList list;
  list.AddAll(all, order, keys);
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), expected);
  list.AddAll({"aa"}, order, keys);
  EXPECT_EQ(list[0], "aa");
  EXPECT_EQ(list.Count(), expected.size() + 1);
}

TEST(SortedList, FollowsTheLocalesAlphabet) {
  // Swedish puts "å" after "z"; most languages put it with "a".
  EXPECT_EQ(Sorted(PathOrder("sv_SE"), {"zebra", "ålen", "apa"}),
            (std::vector<std::string>{"apa", "zebra", "ålen"}));
  EXPECT_EQ(Sorted(PathOrder("en_US"), {"zebra", "ålen", "apa"}),
            (std::vector<std::string>{"ålen", "apa", "zebra"}));
}

TEST(SortedList, InvalidUtf8IsKeptAndOrderedStably) {
  const PathOrder order("");
  const std::vector<std::string> sorted = Sorted(order, {"b\xff.pch", "b\xfe.pch", "a.pch", "b\xff.pch"});
  EXPECT_EQ(sorted, (std::vector<std::string>{"a.pch", "b\xfe.pch", "b\xff.pch"}));
}

TEST(SortedList, PatchesOfDroppedEntriesAreFreedWithThem) {
  TPatchList list;
  std::vector<TPatchEntry> batch;
  batch.emplace_back(TPatch::FromText("x.pch", "[Notes]\nfirst\n"));
  batch.emplace_back(TPatch::FromText("x.pch", ""));
  list.AddAll(std::move(batch), PathOrder(""));
  ASSERT_EQ(list.Count(), 1u);
  ASSERT_EQ(list[0].Patch->Count(), 1u);
  EXPECT_EQ((*list[0].Patch)[0].Text(), "first\n");
}

TEST(SortedList, LocaleComesFromTheEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lcCollate;
    const char* lang;
    const char* locale;  // nullptr: the locale without any of them
  };
  for (const Case& c : {Case{"de_DE.UTF-8", "sv_SE.UTF-8", "fr_FR", "de_DE"}, Case{"", "sv_SE.UTF-8", "fr_FR", "sv_SE"},
                        Case{"", "", "fr_FR@euro", "fr_FR"}, Case{"C", "sv_SE", "", ""},
                        Case{"C.UTF-8", "", "", ""}, Case{"POSIX", "", "", ""}, Case{"", "", "", nullptr}}) {
    SetEnvironment("LC_ALL", c.lcAll);
    SetEnvironment("LC_COLLATE", c.lcCollate);
    SetEnvironment("LANG", c.lang);
    EXPECT_EQ(CollationLocaleFromEnvironment(), c.locale != nullptr ? c.locale : LocaleWithoutEnvironment())
        << c.lcAll << "," << c.lcCollate << "," << c.lang;
  }
  SetEnvironment("LC_ALL", "C.UTF-8");
  // The C locale still ignores case.
  EXPECT_EQ(Sorted(PathOrder(), {"b", "a", "B", "A"}), (std::vector<std::string>{"A", "a", "B", "b"}));
}

}  // namespace
}  // namespace pchdupes
