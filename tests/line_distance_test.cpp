// The distance in lines between two patches, against a plain Levenshtein
// over lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compare/line_distance.h"
#include "read/patch.h"
#include "read/section_words.h"

namespace pchdupes {
namespace {

// The textbook table, every cell filled, no limit.
std::size_t PlainLevenshtein(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
  return d[a.size()][b.size()];
}

std::vector<std::string_view> LinesOf(const TSection* section) {
  std::vector<std::string_view> lines;
  if (section)
    for (std::string_view line : section->Lines()) lines.push_back(line);
  return lines;
}

// The measure spelt out: per chosen slot, the plain distance when both have
// the section, its lines (at least one) when only one has it.
std::size_t PlainPatchDistance(const TPatch& a, const TPatch& b, TSectionSet sections) {
  std::size_t total = 0;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!sections.Contains(slot)) continue;
    const TSection* x = a.SlotSection(slot);
    const TSection* y = b.SlotSection(slot);
    if (x && y)
      total += PlainLevenshtein(LinesOf(x), LinesOf(y));
    else if (x || y)
      total += std::max<std::size_t>((x ? x : y)->Count, 1);
  }
  return total;
}

constexpr const char* kBase =
    "[Header]\nVersion=3.0\n[/Header]\n"
    "[ModuleDump]\n1 \n1 3 0 0 \n2 17 1 0 \n3 4 2 0 \n[/ModuleDump]\n"
    "[ModuleDump]\n0 \n[/ModuleDump]\n"
    "[CableDump]\n1 \n0 1 0 0 2 0 1 \n0 2 0 0 3 0 1 \n[/CableDump]\n"
    "[ParameterDump]\n1 \n1 3 4 64 0 \n2 17 3 100 0 \n3 4 9 9 \n[/ParameterDump]\n"
    "[NameDump]\n1 \n1 Osc\n2 Filt\n3 Env\n[/NameDump]\n";

struct DistanceCase {
  const char* title;
  const char* b;
  std::size_t lines;
};

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(PatchDistance, CountsChangedAddedAndRemovedLinesPerSlot) {
  const std::string base = kBase;
  const std::vector<std::pair<std::string, std::pair<std::string, std::size_t>>> cases = {
      {"the same", {base, 0}},
      {"a changed value", {Replaced(base, "2 17 3 100 0", "2 17 3 101 0"), 1}},
      {"an added cable", {Replaced(base, "0 2 0 0 3 0 1 \n", "0 2 0 0 3 0 1 \n1 1 0 0 3 0 1 \n"), 1}},
      {"a removed module: its module and parameter lines",
       {Replaced(Replaced(base, "3 4 2 0 \n", ""), "3 4 9 9 \n", ""), 2}},
      {"two lines swapped", {Replaced(base, "0 1 0 0 2 0 1 \n0 2 0 0 3 0 1 \n", "0 2 0 0 3 0 1 \n0 1 0 0 2 0 1 \n"), 2}},
      {"a missing section counts its lines", {Replaced(base, "[CableDump]\n1 \n0 1 0 0 2 0 1 \n0 2 0 0 3 0 1 \n[/CableDump]\n", ""), 3}},
      {"a section without lines where the other has none counts one",
       {Replaced(base, "[/CableDump]\n", "[/CableDump]\n[CableDump]\n[/CableDump]\n"), 1}},
      {"a third section of a name has no slot", {base + "[ModuleDump]\n9 \n[/ModuleDump]\n", 0}},
      {"changes in two slots add up",
       {Replaced(Replaced(base, "2 17 1 0", "2 17 1 5"), "1 3 4 64 0", "1 3 4 65 0"), 2}},
      {"line ends do not count", {Replaced(Replaced(base, "1 3 0 0 \n", "1 3 0 0 \r\n"), "[/CableDump]\n", "[/CableDump]\r\n"), 0}},
      {"names do not count", {Replaced(base, "2 Filt\n", "2 Filter 2\n"), 0}},
      {"the header does not count", {Replaced(base, "Version=3.0\n", "Version=3.1\n"), 0}},
      {"a whole area replaced", {Replaced(base, "1 \n1 3 0 0 \n2 17 1 0 \n3 4 2 0 \n", "1 \n9 9 9 9 \n"), 3}},
  };
  auto a = TPatch::FromText("a", base);
  // One scratch through the whole table, both ways round, as the similarity
  // stage keeps one for all its pairs.
  TDistanceScratch scratch;
  for (const auto& [title, expected] : cases) {
    auto b = TPatch::FromText("b", expected.first);
    const TSectionSet sections = DefaultSections();
    ASSERT_EQ(PlainPatchDistance(*a, *b, sections), expected.second) << title;
    EXPECT_EQ(PatchDistance(*a, *b, sections, 10), expected.second) << title;
    EXPECT_EQ(PatchDistance(*b, *a, sections, 10), expected.second) << title << " (reversed)";
    EXPECT_EQ(PatchDistance(*a, *b, sections, 10, scratch), expected.second) << title << " (one scratch)";
    EXPECT_EQ(PatchDistance(*b, *a, sections, 10, scratch), expected.second) << title << " (one scratch, reversed)";
    // A limit below the distance gives the limit plus one, never less.
    if (expected.second > 0) {
      EXPECT_EQ(PatchDistance(*a, *b, sections, expected.second - 1), expected.second) << title << " (limit)";
    }
    EXPECT_EQ(PatchDistance(*a, *b, TSectionSet(), 10), 0u) << title << " (no section chosen)";
  }
}

TEST(LineDistance, AgreesWithPlainLevenshteinUpToTheLimit) {
  // Few distinct lines, so that sequences share runs, prefixes and suffixes.
  const std::vector<std::string_view> pool = {"a", "b", "c", "d", "1 2 ", ""};
  std::mt19937 random(7);
  auto sequence = [&] {
    std::vector<std::string_view> lines(random() % 12);
    for (std::string_view& line : lines) line = pool[random() % pool.size()];
    return lines;
  };
  // One scratch for every round, as a thread that measures many pairs keeps
  // one: what one pair leaves in it must not change the next pair's distance.
  TDistanceScratch scratch;
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string_view> a = sequence();
    std::vector<std::string_view> b = random() % 2 ? sequence() : a;
    // Often a near copy: a few edits of a.
    for (unsigned edits = random() % 4; edits > 0 && !b.empty(); --edits) {
      const std::size_t at = random() % b.size();
      switch (random() % 3) {
        case 0: b[at] = pool[random() % pool.size()]; break;
        case 1: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
        default: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), pool[random() % pool.size()]); break;
      }
    }
    const std::size_t plain = PlainLevenshtein(a, b);
    const std::size_t limit = random() % 8;
    ASSERT_EQ(LineDistance(a, b, limit), std::min(plain, limit + 1)) << "round " << round << " limit " << limit;
    ASSERT_EQ(LineDistance(a, b, limit, scratch), std::min(plain, limit + 1))
        << "round " << round << " limit " << limit << ", one scratch";
  }
}

}  // namespace
}  // namespace pchdupes
