// The grouped comparison pass gives out.txt byte for byte as testing every
// pair of patches would, in both modes and for any choice of sections.
#include <gtest/gtest.h>

#include <random>

#include "find/duplicates.h"
#include "search/search.h"
#include "pairwise_pass.h"
#include "report/report.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using testing::TempDir;

// A collection where duplicates are likely: few distinct section texts,
// empty, missing and repeated sections, copies, and copies with their
// sections in another order.
void WriteRandomCollection(const TempDir& dir, std::mt19937& random) {
  const std::vector<std::string> bodies = {"", "1 \n", "1 \n2 \n", "2 \n1 \n", "a\n", "A\n", "a \n", "\n"};
  const std::vector<std::string> names = {"ModuleDump", "CableDump", "ParameterDump", "Notes",
                                          "Header",     "NameDump",  "KnobMapDump",   "CustomDump"};
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

  std::vector<std::vector<std::string>> patches;  // each a list of whole sections
  const std::size_t count = pick(40);
  for (std::size_t p = 0; p < count; ++p) {
    std::vector<std::string> sections;
    if (!patches.empty() && pick(3) == 0) {
      sections = patches[pick(patches.size())];
      if (pick(2) == 0) std::shuffle(sections.begin(), sections.end(), random);
    } else {
      for (std::size_t s = pick(9); s > 0; --s) {
        const std::string& name = names[pick(names.size())];
        sections.push_back("[" + name + "]\n" + bodies[pick(bodies.size())] + "[/" + name + "]\n");
      }
    }
    patches.push_back(sections);
    std::string text;
    for (const std::string& section : sections) text += section;
    dir.Write("Bank " + std::to_string(pick(3)) + "/p" + std::to_string(p) + (pick(2) ? ".pch" : ".PCH"), text);
  }
}

TSectionSet RandomFilter(std::mt19937& random) {
  switch (random() % 4) {
    case 0: return TSectionSet();
    case 1: return TSectionSet(0xFFFF);
    case 2: return TSectionSet(static_cast<std::uint16_t>(1u << (random() % 16)));
    default: return TSectionSet(static_cast<std::uint16_t>(random()));
  }
}

TEST(GroupedPass, MatchesThePairwisePassOnRandomCollections) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    TempDir tree, reports;
    WriteRandomCollection(tree, random);
    TSearch search;
    search.SetFilter(RandomFilter(random));
    search.SetReportFolder(reports.str());
    search.FindPatches(tree.str(), true);
    for (bool fast : {false, true}) {
      search.CompareAll(fast);
      ASSERT_EQ(testing::ReadFile(reports / kOutFileName), reference::PairwiseOut(search.PatchList(), fast))
          << "seed " << seed << (fast ? " fast" : " normal") << " filter " << search.Filter().Bits();
    }
  }
}

TEST(GroupedPass, GroupsAreTheClassesOfSameAs) {
  // Patches that differ only outside the filter group; those that differ
  // inside do not, and a missing section differs from a present one.
  TPatchList list;
  std::vector<TPatchEntry> batch;
  for (const char* text : {"[Notes]\nx\n[/N]\n[CableDump]\n1\n", "[Notes]\ny\n[/N]\n[CableDump]\n1\n",
                           "[Notes]\nx\n[/N]\n[CableDump]\n2\n", "[CableDump]\n2\n", "[Notes]\nx\n"}) {
    batch.emplace_back(TPatch::FromText("p" + std::to_string(batch.size()), text));
    batch.back().Patch->Filter = TSectionSet(1u << 8);
  }
  list.AddAll(std::move(batch), PathOrder(""));
  const DuplicateGroups groups = FindDuplicateGroups(list, nullptr);
  ASSERT_EQ(groups.GroupCount(), 2u);
  EXPECT_EQ(std::vector<std::uint32_t>(groups.Group(0).begin(), groups.Group(0).end()),
            (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(std::vector<std::uint32_t>(groups.Group(1).begin(), groups.Group(1).end()),
            (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(groups.MemberCount(), 4u);
}

TEST(GroupedPass, FollowsAFilterChangedAfterLoading) {
  // Loading fingerprints every patch under the search's filter and keeps
  // only those sections; a patch whose Filter is narrowed afterwards is
  // compared under its new one, not by the fingerprint made while loading.
  TempDir tree, reports;
  tree.Write("a.pch", "[Notes]\nx\n[/N]\n[CableDump]\n1\n[/C]\n[ModuleDump]\n1\n[/M]\n");
  tree.Write("b.pch", "[Notes]\ny\n[/N]\n[CableDump]\n1\n[/C]\n[ModuleDump]\n1\n[/M]\n");
  tree.Write("c.pch", "[Notes]\nx\n[/N]\n[CableDump]\n2\n[/C]\n[ModuleDump]\n1\n[/M]\n");
  TSearch search;
  search.SetFilter(TSectionSet((1u << 5) | (1u << 8)));
  search.SetReportFolder(reports.str());
  search.FindPatches(tree.str(), true);
  auto groupsOf = [&] {
    const DuplicateGroups groups = FindDuplicateGroups(search.PatchList(), nullptr);
    std::vector<std::vector<std::uint32_t>> all;
    for (std::size_t g = 0; g < groups.GroupCount(); ++g) all.emplace_back(groups.Group(g).begin(), groups.Group(g).end());
    return all;
  };
  using Groups = std::vector<std::vector<std::uint32_t>>;
  EXPECT_EQ(groupsOf(), Groups{});
  for (const TPatchEntry& entry : search.PatchList()) entry.Patch->Filter = TSectionSet(1u << 8);
  EXPECT_EQ(groupsOf(), (Groups{{0, 1}}));
  for (const TPatchEntry& entry : search.PatchList()) entry.Patch->Filter = TSectionSet(1u << 5);
  EXPECT_EQ(groupsOf(), (Groups{{0, 2}}));
}

TEST(GroupedPass, ASearchKeepsOnlyTheComparedSections) {
  // The patches of a search hold their compared sections, each whole with
  // its name, in file order, and nothing of the others.
  TempDir tree, reports;
  tree.Write("a.pch",
             "[Header]\nVersion=3.0\n[/Header]\n[ModuleDump]\n1 \n[/ModuleDump]\n[Notes]\nsome\nnotes\n[/Notes]\n"
             "[Unknown]\nu\n[/Unknown]\n[moduledump]\n0 \n2 3\n[/ModuleDump]\n[CableDump]\nc\n");
  TSearch search;
  search.SetFilter(TSectionSet((1u << 5) | (1u << 7) | (1u << 8) | (1u << 3)));
  search.SetReportFolder(reports.str());
  search.FindPatches(tree.str(), true);
  ASSERT_EQ(search.PatchList().Count(), 1u);
  const TPatch& patch = *search.PatchList()[0].Patch;
  EXPECT_EQ(patch.Filter, search.Filter());
  ASSERT_EQ(patch.Count(), 3u);
  EXPECT_EQ(patch[0].Name(), "NOTES");
  EXPECT_EQ(patch[0].Text(), "some\nnotes\n");
  EXPECT_EQ(patch[0].Count, 2u);
  EXPECT_EQ(patch[1].Name(), "MODULEDUMP");
  EXPECT_EQ(patch[1].Text(), "0 \n2 3\n");
  EXPECT_EQ(patch[2].Name(), "CABLEDUMP");
  EXPECT_EQ(patch[2].Text(), "c\n");
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const TSection* section = patch.SlotSection(slot);
    const bool present = slot == 5 || slot == 7 || slot == 8;
    EXPECT_EQ(section != nullptr, present) << slot;
  }
  EXPECT_EQ(patch.SlotSection(7), &patch[1]);
}

}  // namespace
}  // namespace pchdupes
