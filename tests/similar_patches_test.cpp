// The similarity stage finds exactly the pairs that testing every pair of
// classes finds, with the same distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "compare/line_distance.h"
#include "compare/similar_patches.h"
#include "find/duplicates.h"
#include "base/errors.h"
#include "search/search.h"
#include "find/sorted_list.h"
#include "read/section_words.h"
#include "report/similar_report.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

// A patch as the test builds it: the six dumps of the default sections (a
// missing one is absent) and notes.
struct Model {
  std::vector<std::vector<std::string>> dumps;
  std::vector<bool> present;
  std::string notes;
};

constexpr const char* kDumpNames[] = {"ModuleDump", "CableDump", "ParameterDump"};

std::string TextOf(const Model& model) {
  std::string text = "[Header]\nVersion=3.0\n[/Header]\n";
  // Slot order in a file: each name's poly section, then its mono section.
  for (int name = 0; name < 3; ++name) {
    for (int area = 0; area < 2; ++area) {
      const int dump = name * 2 + area;
      if (!model.present[dump]) {
        // A poly section missing puts the mono one in its place; keep a
        // placeholder so that each stays in its slot.
        if (area == 0 && model.present[dump + 1]) text += "[" + std::string(kDumpNames[name]) + "]\n[/x]\n";
        continue;
      }
      text += "[" + std::string(kDumpNames[name]) + "]\n";
      for (const std::string& line : model.dumps[dump]) text += line + "\n";
      text += "[/" + std::string(kDumpNames[name]) + "]\n";
    }
  }
  return text + "[Notes]\n" + model.notes + "\n[/Notes]\n";
}

// Collections dense in near relations: lines drawn mostly from a small pool,
// so that blocks are shared by many classes and buckets grow large; exact
// copies and copies that differ in their notes only; variants a few edits
// away; patches of one line or none.
class RandomCollection {
public:
  explicit RandomCollection(unsigned seed) : random_(seed) {}

  std::vector<std::string> Texts(std::size_t count) {
    std::vector<Model> models;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned kind = Pick(100);
      if (models.empty() || kind < 35) {
        models.push_back(Original(Pick(10) == 0));
      } else if (kind < 50) {
        models.push_back(models[Pick(models.size())]);
        if (Pick(2)) models.back().notes = "copy " + std::to_string(i);
      } else {
        Model variant = models[Pick(models.size())];
        for (unsigned edits = 1 + Pick(4); edits > 0; --edits) Edit(variant);
        models.push_back(std::move(variant));
      }
    }
    std::vector<std::string> texts;
    for (const Model& model : models) texts.push_back(TextOf(model));
    return texts;
  }

private:
  unsigned Pick(std::size_t n) { return static_cast<unsigned>(random_() % n); }

  std::string Line() {
    if (Pick(4) == 0) return std::to_string(1000 + Pick(100000)) + " ";
    return std::to_string(Pick(30)) + " 1 ";
  }

  Model Original(bool tiny) {
    Model model;
    model.dumps.resize(6);
    model.present.assign(6, true);
    for (int dump = 0; dump < 6; ++dump) {
      if (tiny) {
        model.present[dump] = dump == 0;
        if (dump == 0 && Pick(2)) model.dumps[0].push_back(Line());
        continue;
      }
      model.present[dump] = Pick(8) != 0;
      for (unsigned n = Pick(dump % 2 ? 4 : 9); n > 0; --n) model.dumps[dump].push_back(Line());
    }
    model.notes = "original";
    return model;
  }

  void Edit(Model& model) {
    const unsigned dump = Pick(6);
    std::vector<std::string>& lines = model.dumps[dump];
    const auto at = [&](std::size_t extra) {
      return lines.begin() + static_cast<std::ptrdiff_t>(Pick(lines.size() + extra));
    };
    switch (Pick(6)) {
      case 0: model.present[dump] = !model.present[dump]; break;
      case 1: lines.insert(at(1), Line()); break;
      case 2:
        if (!lines.empty()) lines.erase(at(0));
        break;
      case 3:
        if (lines.size() >= 2) {
          const std::size_t k = Pick(lines.size() - 1);
          std::swap(lines[k], lines[k + 1]);
        }
        break;
      default:
        if (!lines.empty()) *at(0) = Line();
        break;
    }
  }

  std::mt19937 random_;
};

TPatchList ListOf(const std::vector<std::string>& texts, TSectionSet sections) {
  std::vector<TPatchEntry> batch;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 6 - name.size(), '0');
    batch.emplace_back(TPatch::FromText("p" + name + ".pch", texts[i]));
    batch.back().Patch->Filter = sections;
  }
  TPatchList list;
  list.AddAll(std::move(batch), PathOrder(""));
  return list;
}

std::vector<SimilarPair> EveryPairWithin(const TPatchList& list, const DuplicateGroups& duplicates,
                                         TSectionSet sections, std::size_t limit) {
  std::vector<std::uint32_t> classes;
  for (std::uint32_t i = 0; i < list.Count(); ++i)
    if (duplicates.GroupOf(i) == DuplicateGroups::kNoGroup || duplicates.Group(duplicates.GroupOf(i)).front() == i)
      classes.push_back(i);
  std::vector<SimilarPair> pairs;
  for (std::size_t x = 0; x < classes.size(); ++x)
    for (std::size_t y = x + 1; y < classes.size(); ++y) {
      const std::size_t d = PatchDistance(*list[classes[x]].Patch, *list[classes[y]].Patch, sections, limit);
      if (d <= limit) pairs.push_back(SimilarPair{classes[x], classes[y], static_cast<std::uint32_t>(d)});
    }
  return pairs;
}

void ExpectGroupsJoinThePairs(const SimilarPatches& found, std::size_t patches) {
  std::vector<std::uint32_t> groupOf(patches, DuplicateGroups::kNoGroup);
  std::size_t members = 0;
  for (std::uint32_t g = 0; g < found.groups.size(); ++g) {
    const auto& group = found.groups[g];
    ASSERT_GE(group.size(), 2u);
    EXPECT_EQ(group.front().lines, 0u);
    if (g > 0) {
      EXPECT_LT(found.groups[g - 1].front().position, group.front().position);
    }
    for (std::size_t k = 0; k < group.size(); ++k) {
      if (k > 0) {
        EXPECT_LT(group[k - 1].position, group[k].position);
        EXPECT_GE(group[k].lines, 1u);
      }
      groupOf[group[k].position] = g;
      ++members;
    }
  }
  std::size_t paired = 0;
  std::vector<bool> seen(patches, false);
  for (const SimilarPair& pair : found.pairs) {
    ASSERT_NE(groupOf[pair.a], DuplicateGroups::kNoGroup);
    EXPECT_EQ(groupOf[pair.a], groupOf[pair.b]);
    for (std::uint32_t p : {pair.a, pair.b})
      if (!seen[p]) seen[p] = true, ++paired;
    // A member paired with its group's first shows that pair's distance.
    const auto& group = found.groups[groupOf[pair.a]];
    if (group.front().position == pair.a)
      for (const SimilarGroupMember& member : group)
        if (member.position == pair.b) {
          EXPECT_EQ(member.lines, pair.lines);
        }
  }
  EXPECT_EQ(members, paired);  // no class in a group without a pair
}

TEST(SimilarPatches, FindsExactlyThePairsEveryPairTestFinds) {
  struct Run {
    unsigned seed;
    std::size_t patches;
    std::size_t limit;
    TSectionSet sections;
  };
  TSectionSet withNotes = DefaultSections();
  withNotes.Include(5);
  for (const Run& run : {Run{1, 3000, 1, DefaultSections()}, Run{2, 3000, 2, DefaultSections()},
                         Run{3, 3000, 3, DefaultSections()}, Run{4, 2000, 2, withNotes}}) {
    const TPatchList list = ListOf(RandomCollection(run.seed).Texts(run.patches), run.sections);
    const DuplicateGroups duplicates = FindDuplicateGroups(list, nullptr);
    const SimilarPatches found = FindSimilarPatches(list, duplicates, run.sections, run.limit, nullptr);
    const std::vector<SimilarPair> expected = EveryPairWithin(list, duplicates, run.sections, run.limit);
    ASSERT_GT(expected.size(), run.patches / 10) << "the collection plants too few variants";
    EXPECT_EQ(found.limit, run.limit);
    EXPECT_EQ(found.pairs, expected) << "seed " << run.seed << " limit " << run.limit;
    ExpectGroupsJoinThePairs(found, list.Count());
  }
}

TEST(SimilarPatches, EveryMemberOfAChainIsMeasuredFromTheFirst) {
  // a - b - c, each one line from the next: c is two lines from a.
  const TPatchList list = ListOf({"[ModuleDump]\n1 \nx\ny\n", "[ModuleDump]\n1 \nx\nY\n", "[ModuleDump]\n1 \nX\nY\n",
                                  "[ModuleDump]\n1 \nfar\naway\nfrom\nthem\n"},
                                 DefaultSections());
  const SimilarPatches found = FindSimilarPatches(list, FindDuplicateGroups(list, nullptr), DefaultSections(), 1, nullptr);
  EXPECT_EQ(found.pairs, (std::vector<SimilarPair>{{0, 1, 1}, {1, 2, 1}}));
  ASSERT_EQ(found.groups.size(), 1u);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> members;
  for (const SimilarGroupMember& member : found.groups[0]) members.emplace_back(member.position, member.lines);
  EXPECT_EQ(members, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {1, 1}, {2, 2}}));
}

TEST(SimilarPatches, DuplicatesCountAsOneClassShownByTheFirst) {
  // p0 and p1 are duplicates; p2 is one line from both: one pair, from p0.
  const TPatchList list = ListOf({"[ModuleDump]\n1 \nx\n[/ModuleDump]\n[Notes]\na\n", "[ModuleDump]\n1 \nx\n[/ModuleDump]\n[Notes]\nb\n",
                                  "[ModuleDump]\n1 \ny\n"},
                                 DefaultSections());
  const SimilarPatches found = FindSimilarPatches(list, FindDuplicateGroups(list, nullptr), DefaultSections(), 2, nullptr);
  EXPECT_EQ(found.pairs, (std::vector<SimilarPair>{{0, 2, 1}}));
}

TEST(SimilarPatches, RefusesALimitOutsideOneToTenAndStopsWhenThePollThrows) {
  const TPatchList list = ListOf(RandomCollection(5).Texts(3000), DefaultSections());
  const DuplicateGroups duplicates = FindDuplicateGroups(list, nullptr);
  for (std::size_t limit : {std::size_t{0}, std::size_t{11}})
    EXPECT_THROW(FindSimilarPatches(list, duplicates, DefaultSections(), limit, nullptr), std::invalid_argument);
  struct Stop {};
  EXPECT_THROW(FindSimilarPatches(list, duplicates, DefaultSections(), 10,
                                  [](std::size_t, std::size_t) { throw Stop{}; }),
               Stop);
}

TEST(SimilarSearch, WritesSimilarTxtAndEndsItWithAbortedWhenStopped) {
  testing::TempDir tree, reports;
  tree.Write("a.pch", "[ModuleDump]\n1 \nx\n[/ModuleDump]\n");
  tree.Write("b.pch", "[ModuleDump]\n1 \ny\n[/ModuleDump]\n");
  TSearch search;
  search.SetFilter(DefaultSections());
  search.SetReportFolder(reports.str());
  search.FindPatches(tree.str(), true);
  search.CompareAll(false);
  EXPECT_EQ(search.FindSimilar(1).Similar.pairs, (std::vector<SimilarPair>{{0, 1, 1}}));
  EXPECT_EQ(testing::ReadLines(reports / kSimilarFileName),
            (std::vector<std::string>{"", tree / "a.pch", "        (1 line) " + (tree / "b.pch")}));
  search.Abort();
  EXPECT_THROW(search.FindSimilar(1), EAbort);
  EXPECT_TRUE(search.Result().Aborted);
  EXPECT_EQ(testing::ReadLines(reports / kSimilarFileName).back(), "*** *** ABORTED *** ***");
}

}  // namespace
}  // namespace pchdupes
