// The duplicate test between two patches.
#include <gtest/gtest.h>

#include "read/patch.h"

namespace pchdupes {
namespace {

// Builds a section set by including each listed slot number; an empty list gives the same set as
// TSectionSet(), which the cases treat as choosing no slot.
TSectionSet Slots(std::initializer_list<int> slots) {
  TSectionSet set;
  for (int s : slots) set.Include(s);
  return set;
}

// One row of the parameterised test: two patch texts, the slots to compare, and whether SameAs
// must answer true.
struct SameCase {
  const char* name;  // the case's test name, also shown when it fails
  const char* a;
  const char* b;
  TSectionSet filter;
  bool same;
};

class SameAsRules : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameAsRules, DecidesOnTheFilteredSlotsOnly) {
  const SameCase& c = GetParam();
  auto a = TPatch::FromText("a", c.a);
  auto b = TPatch::FromText("b", c.b);
  // Both patches get the same filter so that one expected answer holds in both directions; the
  // test further down shows that each side compares under its own filter.
  a->Filter = c.filter;
  b->Filter = c.filter;
  EXPECT_EQ(a->SameAs(b.get()), c.same) << c.name;
  EXPECT_EQ(b->SameAs(a.get()), c.same) << c.name << " (reversed)";
}

// The lambda turns each row's name into its test name, so the names must be distinct and hold only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsRules,
    ::testing::Values(
        SameCase{"BothLackEveryChosenSection", "[Notes]\nx\n", "[Header]\ny\n", Slots({6, 7, 8}), true},
        SameCase{"NotesChosenOneHasNotes", "[Notes]\nx\n", "", Slots({5}), false},
        SameCase{"NotesNotChosen", "[Notes]\nx\n[/N]\n[CableDump]\nc\n", "[CableDump]\nc\n", Slots({8}), true},
        SameCase{"SameLinesOtherOrder", "[Notes]\na\nb\n", "[Notes]\nb\na\n", Slots({5}), false},
        SameCase{"CaseCounts", "[Notes]\nPad\n", "[Notes]\npad\n", Slots({5}), false},
        SameCase{"TrailingSpaceCounts", "[Notes]\n1 2 \n", "[Notes]\n1 2\n", Slots({5}), false},
        SameCase{"OneLineMore", "[Notes]\na\n", "[Notes]\na\n\n", Slots({5}), false},
        SameCase{"TwoEmptySections", "[Notes]\n[/Notes]\n", "[Notes]\n[/x]\n", Slots({5}), true},
        SameCase{"EmptyFilterAnything", "[Notes]\na\n", "[ModuleDump]\nb\n", TSectionSet(), true},
        SameCase{"EmptyFilterTwoEmptyFiles", "", "", TSectionSet(), true},
        SameCase{"SectionsComparedBySlotNotByFilePosition",
                 "[CableDump]\nc\n[/x]\n[ModuleDump]\nm\n[/x]\n", "[ModuleDump]\nm\n[/x]\n[CableDump]\nc\n[/x]\n",
                 Slots({6, 8}), true},
        SameCase{"SecondModuleDumpIsTheMonoSlot", "[ModuleDump]\n1 \n[/x]\n[ModuleDump]\n0 \n[/x]\n",
                 "[ModuleDump]\n1 \n[/x]\n", Slots({6}), true},
        SameCase{"MonoSlotChosenAndMissing", "[ModuleDump]\n1 \n[/x]\n[ModuleDump]\n0 \n[/x]\n",
                 "[ModuleDump]\n1 \n[/x]\n", Slots({7}), false},
        SameCase{"LineEndsDoNotCount", "[Notes]\r\na\r\n", "[Notes]\na", Slots({5}), true}),
    [](const ::testing::TestParamInfo<SameCase>& param) { return std::string(param.param.name); });

// The empty filter on a compares nothing, so a equals b although their notes differ; the filter on
// b holds slot 5, where x and y differ, so the reverse call is false.
TEST(SameAs, UsesOnlyThisPatchsFilterAndRejectsMissingOther) {
  auto a = TPatch::FromText("a", "[Notes]\nx\n");
  auto b = TPatch::FromText("b", "[Notes]\ny\n");
  a->Filter = TSectionSet();
  b->Filter = Slots({5});
  EXPECT_TRUE(a->SameAs(b.get()));
  EXPECT_FALSE(b->SameAs(a.get()));
  EXPECT_FALSE(a->SameAs(nullptr));
  // SlotSection(5) can be dereferenced because a does hold Notes; a null other section counts as
  // different, not as equal.
  EXPECT_FALSE(SameStrings(*a->SlotSection(5), nullptr));
}

TEST(LacksEverySlot, OnlyWhenNoChosenSlotHoldsASection) {
  auto notesOnly = TPatch::FromText("n", "[Notes]\nx\n");
  auto empty = TPatch::FromText("e", "");
  auto emptyNotes = TPatch::FromText("en", "[Notes]\n[/Notes]\n");
  // notesOnly fills only slot 5, so a set without 5 finds every chosen slot empty, and a set with
  // 5 does not.
  EXPECT_TRUE(LacksEverySlot(*notesOnly, Slots({6, 8})));
  EXPECT_FALSE(LacksEverySlot(*notesOnly, Slots({5, 6})));
  EXPECT_TRUE(LacksEverySlot(*empty, Slots({5})));
  EXPECT_FALSE(LacksEverySlot(*emptyNotes, Slots({5})));  // an empty section is still there
  // With no slot chosen the answer is true, as there is nothing to find.
  EXPECT_TRUE(LacksEverySlot(*notesOnly, TSectionSet()));
}

}  // namespace
}  // namespace pchdupes
