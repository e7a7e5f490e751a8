// The similarity stage finds exactly the pairs that testing every pair of
// classes by the rule finds, with the same distances, and lays the groups
// out for keeping the newest version.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
  // One line list per slot, six in all, indexed name * 2 + area as TextOf writes them.
  std::vector<std::vector<std::string>> dumps;
  // A slot can be absent while its lines are kept, so a later edit can bring it back unchanged.
  std::vector<bool> present;
  std::string notes;
};

// Three section names for six slots: slot k is written under kDumpNames[k / 2].
constexpr const char* kDumpNames[] = {"ModuleDump", "CableDump", "ParameterDump"};

std::string TextOf(const Model& model) {
  // Every text starts with the same header, so patches differ only in their sections.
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
  // Notes are written even when empty, after every dump.
  return text + "[Notes]\n" + model.notes + "\n[/Notes]\n";
}

// Collections dense in near relations: lines drawn mostly from a small pool,
// so that blocks are shared by many classes and buckets grow large; exact
// copies and copies that differ in their notes only; variants a few edits
// away; patches of one line or none.
class RandomCollection {
public:
  // `shortPercent` of the originals have a line or none.
  explicit RandomCollection(unsigned seed, unsigned shortPercent = 10) : random_(seed), shortPercent_(shortPercent) {}

  // Each patch is drawn from the earlier ones. About 35 % are fresh originals, and the first is
  // always one since nothing can be copied yet. 15 % are copies of an earlier patch, half of them
  // with new notes, and 50 % are variants of an earlier patch with 1 to 4 edits.
  std::vector<std::string> Texts(std::size_t count) {
    std::vector<Model> models;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned kind = Pick(100);
      if (models.empty() || kind < 35) {
        models.push_back(Original(Pick(100) < shortPercent_));
      } else if (kind < 50) {
        models.push_back(models[Pick(models.size())]);
        // Changing only the notes leaves a copy that matches its source on every other section.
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
  // Returns a number below n, which must be nonzero; every caller guards its empty case so that n
  // is at least 1.
  unsigned Pick(std::size_t n) { return static_cast<unsigned>(random_() % n); }

  std::string Line() {
    // A quarter of lines are rare values from 1000 to 100999. The rest come from a pool of 30
    // lines, so blocks repeat across many patches.
    if (Pick(4) == 0) return std::to_string(1000 + Pick(100000)) + " ";
    return std::to_string(Pick(30)) + " 1 ";
  }

  // A tiny original has only slot 0, holding one line or none. Otherwise each slot is present with
  // chance 7 in 8, holding up to 8 lines in even slots and up to 3 in odd ones.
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

  // Makes one random edit on one random slot: toggling its presence, inserting, deleting or
  // swapping two neighbouring lines, or, in two of six cases, replacing a line.
  void Edit(Model& model) {
    const unsigned dump = Pick(6);
    std::vector<std::string>& lines = model.dumps[dump];
    // Gives a random position in the slot. extra 1 lets an insert land at the end; with extra 0
    // the list must not be empty.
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
          // k stays below size - 1, so k + 1 is a valid index.
          const std::size_t k = Pick(lines.size() - 1);
          std::swap(lines[k], lines[k + 1]);
        }
        break;
      default:
        if (!lines.empty()) *at(0) = Line();
        break;
    }
  }

  // Seeded per run, so every collection can be reproduced.
  std::mt19937 random_;
  unsigned shortPercent_;
};

// Names patch i p followed by i padded to six digits, so that name order and index order agree;
// names the caller gives take their place.
TPatchList ListOf(const std::vector<std::string>& texts, TSectionSet sections,
                  const std::vector<std::string>& names = {}) {
  std::vector<TPatchEntry> batch;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 6 - name.size(), '0');
    batch.emplace_back(TPatch::FromText(i < names.size() ? names[i] : "p" + name + ".pch", texts[i]));
    // Every patch compares only the chosen sections.
    batch.back().Patch->Filter = sections;
  }
  TPatchList list;
  list.AddAll(std::move(batch), PathOrder(""));
  return list;
}

// Returns one representative per class, in ascending order: a patch outside any duplicate group,
// or the first member of its group.
std::vector<std::uint32_t> ClassesOf(const TPatchList& list, const DuplicateGroups& duplicates) {
  std::vector<std::uint32_t> classes;
  for (std::uint32_t i = 0; i < list.Count(); ++i)
    if (duplicates.GroupOf(i) == DuplicateGroups::kNoGroup || duplicates.Group(duplicates.GroupOf(i)).front() == i)
      classes.push_back(i);
  return classes;
}

// The rule as it reads: within the limit, and within the share of the
// smaller patch's lines, counted here on their own.
std::vector<SimilarPair> EveryPairTheRuleKeeps(const TPatchList& list, const DuplicateGroups& duplicates,
                                               TSectionSet sections, SimilarRule rule) {
  const std::vector<std::uint32_t> classes = ClassesOf(list, duplicates);
  // Counts the lines of only those compared sections the patch has; missing ones add nothing.
  auto lines = [&](const TPatch& patch) {
    std::size_t count = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (sections.Contains(slot) && patch.SlotSection(slot) != nullptr)
        for ([[maybe_unused]] std::string_view line : patch.SlotSection(slot)->Lines()) ++count;
    return count;
  };
  std::vector<SimilarPair> pairs;
  for (std::size_t x = 0; x < classes.size(); ++x)
    for (std::size_t y = x + 1; y < classes.size(); ++y) {
      const TPatch& a = *list[classes[x]].Patch;
      const TPatch& b = *list[classes[y]].Patch;
      const std::size_t d = PatchDistance(a, b, sections, rule.limit);
      const std::size_t smaller = std::min(lines(a), lines(b));
      if (d >= 1 && d <= rule.limit && d * 100 <= rule.sharePercent * smaller)
        pairs.push_back(SimilarPair{classes[x], classes[y], static_cast<std::uint32_t>(d)});
    }
  return pairs;
}

// Modification times with many ties and a few links, from the position alone.
VersionFacts MixedFacts(std::size_t position) {
  return VersionFacts{static_cast<std::int64_t>((position * 7919) % 13), position % 5 == 0};
}

// Every group holds every patch of the classes the pairs join, and only
// those; is laid out oldest first, keeps the newest regular file, marks
// each copy, and measures every member from the kept patch.
void ExpectGroupsLaidOut(const SimilarPatches& found, const TPatchList& list, const DuplicateGroups& duplicates,
                         TSectionSet sections, const VersionFactsOf& factsOf) {
  auto classOf = [&](std::uint32_t position) {
    const std::uint32_t g = duplicates.GroupOf(position);
    return g == DuplicateGroups::kNoGroup ? position : duplicates.Group(g).front();
  };
  // Records each position's group, so that a patch appearing in two groups is caught.
  std::vector<std::uint32_t> groupOf(list.Count(), DuplicateGroups::kNoGroup);
  for (std::uint32_t g = 0; g < found.groups.size(); ++g) {
    const SimilarGroup& group = found.groups[g];
    const std::vector<SimilarGroupMember>& members = group.members;
    ASSERT_GE(members.size(), 2u);
    ASSERT_LT(group.kept, members.size());
    std::uint32_t first = UINT32_MAX;
    std::vector<std::uint32_t> classes;
    for (const SimilarGroupMember& member : members) {
      first = std::min(first, member.position);
      classes.push_back(classOf(member.position));
      EXPECT_EQ(groupOf[member.position], DuplicateGroups::kNoGroup) << "in two groups: " << member.position;
      groupOf[member.position] = g;
    }
    // Groups must come in order of their smallest member position.
    if (g > 0) {
      std::uint32_t before = UINT32_MAX;
      for (const SimilarGroupMember& member : found.groups[g - 1].members) before = std::min(before, member.position);
      EXPECT_LT(before, first);
    }
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    // Every copy of each class is in.
    std::size_t expected = 0;
    for (std::uint32_t c : classes)
      expected += duplicates.GroupOf(c) == DuplicateGroups::kNoGroup ? 1 : duplicates.Group(duplicates.GroupOf(c)).size();
    EXPECT_EQ(members.size(), expected);

    const VersionFacts kept = factsOf(members[group.kept].position);
    const std::uint32_t keptClass = classOf(members[group.kept].position);
    // Any member is reached from the kept class through at most classes - 1 pairs of up to limit
    // lines each, which bounds its distance. For example, 3 classes at limit 2 give 4, capped at
    // kMaxShownDistance.
    const std::size_t bound = std::min((classes.size() - 1) * found.limit, kMaxShownDistance);
    for (std::size_t k = 0; k < members.size(); ++k) {
      const VersionFacts facts = factsOf(members[k].position);
      if (k > 0) {
        // Members run oldest first, with ties broken by position.
        const VersionFacts previous = factsOf(members[k - 1].position);
        EXPECT_TRUE(previous.modifiedNs < facts.modifiedNs ||
                    (previous.modifiedNs == facts.modifiedNs && members[k - 1].position < members[k].position))
            << "out of order at " << k;
      }
      if (k != group.kept) {
        // Another member would beat the kept one as a file against a link, or, being the same
        // kind, by being newer, or as new and later in the order.
        const bool better = facts.link != kept.link ? !facts.link
                                                    : facts.modifiedNs > kept.modifiedNs ||
                                                          (facts.modifiedNs == kept.modifiedNs && k > group.kept);
        EXPECT_FALSE(better) << "member " << k << " should be kept, not " << group.kept;
      }
      const std::uint32_t c = classOf(members[k].position);
      // copyOf is the index of the first earlier member of the same class, or -1 if there is none.
      std::int32_t firstOfClass = -1;
      for (std::size_t j = 0; j < k && firstOfClass < 0; ++j)
        if (classOf(members[j].position) == c) firstOfClass = static_cast<std::int32_t>(j);
      EXPECT_EQ(members[k].copyOf, firstOfClass) << "member " << k;
      std::size_t lines = 0;
      if (c != keptClass) {
        // Distance is measured from the kept class, and anything beyond kMaxShownDistance shows as
        // one more than it.
        lines = PatchDistance(*list[keptClass].Patch, *list[c].Patch, sections, bound);
        if (lines > kMaxShownDistance) lines = kMaxShownDistance + 1;
      }
      EXPECT_EQ(members[k].lines, lines) << "member " << k;
    }
  }
  // The pairs join each group's classes into one, and every class of a
  // group has a pair.
  std::vector<std::uint32_t> parent(list.Count());
  // parent starts as the identity; each pair then merges its two roots.
  std::iota(parent.begin(), parent.end(), 0u);
  auto root = [&](std::uint32_t x) {
    while (parent[x] != x) x = parent[x];
    return x;
  };
  std::vector<bool> paired(list.Count(), false);
  for (const SimilarPair& pair : found.pairs) {
    ASSERT_NE(groupOf[pair.a], DuplicateGroups::kNoGroup);
    EXPECT_EQ(groupOf[pair.a], groupOf[pair.b]);
    paired[pair.a] = paired[pair.b] = true;
    parent[root(pair.a)] = root(pair.b);
  }
  for (const SimilarGroup& group : found.groups) {
    const std::uint32_t one = root(classOf(group.members.front().position));
    for (const SimilarGroupMember& member : group.members) {
      EXPECT_TRUE(paired[classOf(member.position)]) << member.position;
      EXPECT_EQ(root(classOf(member.position)), one) << "not joined by pairs: " << member.position;
    }
  }
}

// Compares the indexed search with the brute force over random collections for several limits and
// shares, and checks every group's layout too.
TEST(SimilarPatches, FindsExactlyThePairsTheRuleKeeps) {
  struct Run {
    const char* name;
    unsigned seed;
    std::size_t patches;
    SimilarRule rule;
    TSectionSet sections;
    unsigned shortPercent = 10;
  };
  TSectionSet withNotes = DefaultSections();
  withNotes.Include(5);
  // A rule giving only a limit takes the default share; a rule of two values sets both.
  const Run runs[] = {
      {"one line, the default share", 1, 3000, {1}, DefaultSections()},
      {"two lines, the default share", 2, 3000, {2}, DefaultSections()},
      {"three lines, the default share", 3, 3000, {3}, DefaultSections()},
      {"notes compared", 4, 2000, {2}, withNotes},
      {"any share: the limit alone", 6, 3000, {2, 100}, DefaultSections()},
      {"a tenth", 7, 2000, {3, 10}, DefaultSections()},
      {"a half, many lines", 8, 1000, {10, 50}, DefaultSections()},
      {"mostly short patches", 9, 2000, {2}, DefaultSections(), 60},
      {"mostly short patches, any share", 10, 2000, {2, 100}, DefaultSections(), 60},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    const TPatchList list = ListOf(RandomCollection(run.seed, run.shortPercent).Texts(run.patches), run.sections);
    const DuplicateGroups duplicates = FindDuplicateGroups(list, nullptr);
    const SimilarPatches found = FindSimilarPatches(list, duplicates, run.sections, run.rule, nullptr, MixedFacts);
    const std::vector<SimilarPair> expected = EveryPairTheRuleKeeps(list, duplicates, run.sections, run.rule);
    // Fewer than one pair per 20 patches would leave the comparison with too little to check.
    ASSERT_GT(expected.size(), run.patches / 20) << "the collection plants too few variants";
    EXPECT_EQ(found.limit, run.rule.limit);
    EXPECT_EQ(found.sharePercent, run.rule.sharePercent);
    EXPECT_EQ(found.pairs, expected);
    ExpectGroupsLaidOut(found, list, duplicates, run.sections, MixedFacts);
  }
}

TEST(SimilarPatches, TheShareKeepsShortPatchesFromJoiningUnrelatedSounds) {
  // Each a line from the next: a chain of 2-line patches that share nothing
  // from one end to the other.
  const TPatchList list = ListOf({"[ModuleDump]\na\nb\n", "[ModuleDump]\na\nB\n", "[ModuleDump]\nA\nB\n"},
                                 DefaultSections());
  const DuplicateGroups duplicates = FindDuplicateGroups(list, nullptr);
  struct Case {
    const char* name;
    SimilarRule rule;
    std::vector<SimilarPair> pairs;
  };
  // Each neighbour is 1 line of 2 apart, that is 50 %: a 25 % share refuses it (100 > 50) and a 50
  // % share allows it (100 ≤ 100). The two ends, 2 lines apart, pass no limit of 1.
  const Case cases[] = {
      {"a line of two is half", {2, 25}, {}},
      {"exactly half is allowed", {2, 50}, {{0, 1, 1}, {1, 2, 1}}},
      {"the limit still counts", {1, 100}, {{0, 1, 1}, {1, 2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At most one group can form, since all three are chained.
    const SimilarPatches found = FindSimilarPatches(list, duplicates, DefaultSections(), c.rule, nullptr, MixedFacts);
    EXPECT_EQ(found.pairs, c.pairs);
    EXPECT_EQ(found.groups.size(), c.pairs.empty() ? 0u : 1u);
  }
}

TEST(SimilarPatches, ChainsOfVersionsComeOutWhole) {
  // Three sounds of 12 lines, each saved as 12 versions a line or two apart,
  // mixed with unrelated patches of a few lines: each sound is one group,
  // whatever the order of the files.
  std::mt19937 random(11);
  std::vector<std::string> texts, names;
  for (std::size_t sound = 0; sound < 3; ++sound) {
    std::vector<std::string> lines;
    // Lines are numbered sound * 100 + n, so no two sounds share a line.
    for (int n = 0; n < 12; ++n) lines.push_back(std::to_string(sound * 100 + static_cast<std::size_t>(n)) + " 1 ");
    for (int version = 1; version <= 12; ++version) {
      // Edits change lines in place, so each version builds on the last and is at most two lines
      // from it, while it may drift far from the first.
      for (unsigned edits = 1 + random() % 2; edits > 0; --edits)
        lines[random() % lines.size()] = std::to_string(sound) + " edit " + std::to_string(random() % 1000000);
      std::string text = "[ModuleDump]\n";
      for (const std::string& line : lines) text += line + "\n";
      texts.push_back(text + "[/ModuleDump]\n");
      names.push_back("sound" + std::to_string(sound) + " v" + std::to_string(version) + ".pch");
    }
  }
  for (int other = 0; other < 40; ++other) {
    // Two-line patches whose first line is one of four shared lines. Two with the same first line
    // are 1 line of 2 apart, 50 %, too much for the rule's default share, since only the three
    // sounds may form groups.
    texts.push_back("[ModuleDump]\n" + std::to_string(other % 4) + " 1 \nx" + std::to_string(other) + "\n");
    names.push_back("short" + std::to_string(other) + ".pch");
  }
  const TPatchList list = ListOf(texts, DefaultSections(), names);
  const SimilarPatches found =
      FindSimilarPatches(list, FindDuplicateGroups(list, nullptr), DefaultSections(), SimilarRule{2}, nullptr,
                         [](std::size_t) { return VersionFacts{}; });
  ASSERT_EQ(found.groups.size(), 3u);
  for (const SimilarGroup& group : found.groups) {
    ASSERT_EQ(group.members.size(), 12u);
    // Of one time, the names read as versions: v1 to v12, the last kept.
    const std::string& first = list[group.members.front().position].Path();
    for (std::size_t k = 0; k < 12; ++k) {
      const std::string& path = list[group.members[k].position].Path();
      // The first seven characters, such as sound0 and a space, name the sound; the rest is the
      // version.
      EXPECT_EQ(path.substr(0, 7), first.substr(0, 7));
      EXPECT_EQ(path.substr(7), "v" + std::to_string(k + 1) + ".pch");
    }
    // With equal times the last in order, v12, is kept, and its own distance is 0.
    EXPECT_EQ(group.kept, 11u);
    EXPECT_EQ(group.members.back().lines, 0u);
  }
}

TEST(SimilarPatches, GroupsAreLaidOutForKeepingTheNewestVersion) {
  // v1 - v2 - v10, each a line from the next; "v2 copy" a byte copy of v2.
  const std::string base = "[ModuleDump]\n1 \n2 \n3 \n4 \n5 \n6 \n7 \n8 \n";
  const std::vector<std::string> names = {"v1.pch", "v2.pch", "v10.pch", "v2 copy.pch"};
  const TPatchList list = ListOf({base + "a\nb\n", base + "a\nB\n", base + "A\nB\n", base + "a\nB\n"},
                                 DefaultSections(), names);
  // v2 and v2 copy have the same text, so they form one duplicate group.
  const DuplicateGroups duplicates = FindDuplicateGroups(list, nullptr);
  struct Facts {
    std::int64_t modified;
    bool link;
  };
  struct Case {
    const char* name;
    std::map<std::string, Facts> facts;  // by name; a name left out: 0, a file
    std::vector<std::string> order;
    std::size_t kept;
    std::vector<std::uint32_t> lines;
    std::vector<std::int32_t> copyOf;
  };
  // In the first case names compare with numbers as numbers, so v10 follows v2; v2 at index 2 is
  // the copy of v2 copy at 1, and distances are from v10. In the third case v10 is newest but a
  // link, so the newest file, v2 copy, is kept, and distances from its class read 1, 0, 0, 1.
  const Case cases[] = {
      {"of one time, by name with numbers as numbers, the last kept",
       {},
       {"v1.pch", "v2 copy.pch", "v2.pch", "v10.pch"},
       3,
       {2, 1, 1, 0},
       {-1, -1, 1, -1}},
      {"oldest first, the newest kept",
       {{"v1.pch", {30, false}}, {"v2.pch", {10, false}}, {"v10.pch", {20, false}}, {"v2 copy.pch", {40, false}}},
       {"v2.pch", "v10.pch", "v1.pch", "v2 copy.pch"},
       3,
       {0, 1, 1, 0},
       {-1, -1, -1, 0}},
      {"a newer link is not kept over a file",
       {{"v1.pch", {1, false}}, {"v2.pch", {2, false}}, {"v2 copy.pch", {3, false}}, {"v10.pch", {9, true}}},
       {"v1.pch", "v2.pch", "v2 copy.pch", "v10.pch"},
       2,
       {1, 0, 0, 1},
       {-1, -1, 1, -1}},
      {"of links only, the newest",
       {{"v1.pch", {5, true}}, {"v2.pch", {2, true}}, {"v2 copy.pch", {3, true}}, {"v10.pch", {4, true}}},
       {"v2.pch", "v2 copy.pch", "v10.pch", "v1.pch"},
       3,
       {1, 1, 2, 0},
       {-1, 0, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto factsOf = [&](std::size_t position) {
      const auto found = c.facts.find(list[position].Path());
      return found == c.facts.end() ? VersionFacts{} : VersionFacts{found->second.modified, found->second.link};
    };
    const SimilarPatches found =
        FindSimilarPatches(list, duplicates, DefaultSections(), SimilarRule{1}, nullptr, factsOf);
    ASSERT_EQ(found.groups.size(), 1u);
    const SimilarGroup& group = found.groups[0];
    std::vector<std::string> order;
    std::vector<std::uint32_t> lines;
    std::vector<std::int32_t> copyOf;
    for (const SimilarGroupMember& member : group.members) {
      order.push_back(list[member.position].Path());
      lines.push_back(member.lines);
      copyOf.push_back(member.copyOf);
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(group.kept, c.kept);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(copyOf, c.copyOf);
  }
}

TEST(SimilarPatches, DuplicatesArePairedOnceByTheirFirst) {
  // p0 and p1 are duplicates; p2 is one line from both: one pair, from p0.
  const TPatchList list = ListOf({"[ModuleDump]\n1 \nx\n[/ModuleDump]\n[Notes]\na\n", "[ModuleDump]\n1 \nx\n[/ModuleDump]\n[Notes]\nb\n",
                                  "[ModuleDump]\n1 \ny\n"},
                                 DefaultSections());
  // p0 and p1 differ only in their notes and are duplicates, so only the first, p0, is paired with
  // p2.
  const SimilarPatches found =
      FindSimilarPatches(list, FindDuplicateGroups(list, nullptr), DefaultSections(), SimilarRule{2, 100}, nullptr);
  EXPECT_EQ(found.pairs, (std::vector<SimilarPair>{{0, 2, 1}}));
}

TEST(SimilarPatches, RefusesARuleOutOfRangeAndStopsWhenThePollThrows) {
  const TPatchList list = ListOf(RandomCollection(5).Texts(3000), DefaultSections());
  const DuplicateGroups duplicates = FindDuplicateGroups(list, nullptr);
  // Limits 0 and 11 and shares 0 and 101 lie outside the ranges 1 to 10 and 1 to 100.
  for (const SimilarRule rule : {SimilarRule{0}, SimilarRule{11}, SimilarRule{2, 0}, SimilarRule{2, 101}})
    EXPECT_THROW(FindSimilarPatches(list, duplicates, DefaultSections(), rule, nullptr), std::invalid_argument);
  TSearch search;
  EXPECT_THROW(search.SetSimilarShare(0), std::invalid_argument);
  EXPECT_THROW(search.SetSimilarShare(101), std::invalid_argument);
  struct Stop {};
  // A poll that throws on its first call must let that exception out unchanged.
  EXPECT_THROW(FindSimilarPatches(list, duplicates, DefaultSections(), SimilarRule{10, 100},
                                  [](std::size_t, std::size_t) { throw Stop{}; }),
               Stop);
  // A stop at any later poll, in whichever step of the work, ends the work
  // with the stop and nothing else.
  std::size_t polls = 0;
  // A full run with the widest rule counts the polls, so that stops can be placed early, midway
  // and near the end.
  FindSimilarPatches(list, duplicates, DefaultSections(), SimilarRule{10, 100},
                     [&](std::size_t, std::size_t) { ++polls; });
  ASSERT_GT(polls, 8u);
  for (const std::size_t at : {polls / 8, polls / 2, polls - 2}) {
    std::size_t seen = 0;
    EXPECT_THROW(FindSimilarPatches(list, duplicates, DefaultSections(), SimilarRule{10, 100},
                                    [&](std::size_t, std::size_t) {
                                      if (++seen == at) throw Stop{};
                                    }),
                 Stop)
        << at << " of " << polls;
  }
}

TEST(SimilarReport, TheSummaryNamesTheGroupsOfMoreThanAHundredPatches) {
  // 600 identical one-line patches only lend their names; the groups are built by hand.
  const TPatchList list = ListOf(std::vector<std::string>(600, "[ModuleDump]\n1 \n"), DefaultSections());
  // Groups of the given sizes, of consecutive patches.
  auto groups = [](std::vector<std::size_t> sizes) {
    SimilarPatches similar;
    std::uint32_t next = 0;
    for (std::size_t size : sizes) {
      SimilarGroup& group = similar.groups.emplace_back();
      for (std::size_t k = 0; k < size; ++k) group.members.push_back(SimilarGroupMember{next++, 1});
    }
    return similar;
  };
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
    std::string text;
  };
  // Sizes 101, 2, 150, 101 and 101 start at positions 0, 101, 103, 253 and 354. Four exceed 100,
  // the first three are named, and the rest shows as ... ; exactly 100 does not count.
  const Case cases[] = {
      {"none", {}, ""},
      {"a hundred is not more", {100, 2}, ""},
      {"one", {2, 101}, " (1 of more than 100 patches: p000002.pch)"},
      {"a few named, the rest left out",
       {101, 2, 150, 101, 101},
       " (4 of more than 100 patches: p000000.pch, p000103.pch, p000253.pch, ...)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LargeSimilarGroupsText(list, groups(c.sizes)), c.text) << c.name;
  // The optional third argument formats each path shown.
  EXPECT_EQ(LargeSimilarGroupsText(list, groups({101}), [](std::string_view path) { return "<" + std::string(path) + ">"; }),
            " (1 of more than 100 patches: <p000000.pch>)");
}

// Drives TSearch directly: find, then compare, then FindSimilar, which writes similar.txt. After
// Abort, FindSimilar throws EAbort and the file ends with the aborted line.
TEST(SimilarSearch, WritesSimilarTxtAndEndsItWithAbortedWhenStopped) {
  testing::TempDir tree, reports;
  tree.Write("a.pch", "[ModuleDump]\n1 \nx\n[/ModuleDump]\n");
  tree.Write("b.pch", "[ModuleDump]\n1 \ny\n[/ModuleDump]\n");
  TSearch search;
  search.SetFilter(DefaultSections());
  search.SetReportFolder(reports.str());
  // With share 50, a and b, 1 line of 2 apart, pass (100 ≤ 100).
  search.SetSimilarShare(50);
  search.FindPatches(tree.str(), true);
  search.CompareAll(false);
  EXPECT_EQ(search.FindSimilar(1).Similar.pairs, (std::vector<SimilarPair>{{0, 1, 1}}));
  // b was written last: the newer, so kept.
  EXPECT_EQ(testing::ReadLines(reports / kSimilarFileName),
            (std::vector<std::string>{"", "        1. (1 line) " + (tree / "a.pch"), "        2. (kept) " + (tree / "b.pch")}));
  search.Abort();
  EXPECT_THROW(search.FindSimilar(1), EAbort);
  EXPECT_TRUE(search.Result().Aborted);
  EXPECT_EQ(testing::ReadLines(reports / kSimilarFileName).back(), "*** *** ABORTED *** ***");
}

}  // namespace
}  // namespace pchdupes
