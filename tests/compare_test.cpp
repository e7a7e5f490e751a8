// The duplicate test between two patches.
#include <gtest/gtest.h>

#include "read/patch.h"

namespace pchdupes {
namespace {

TSectionSet Slots(std::initializer_list<int> slots) {
  TSectionSet set;
  for (int s : slots) set.Include(s);
  return set;
}

struct SameCase {
  const char* title;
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
  a->Filter = c.filter;
  b->Filter = c.filter;
  EXPECT_EQ(a->SameAs(b.get()), c.same) << c.title;
  EXPECT_EQ(b->SameAs(a.get()), c.same) << c.title << " (reversed)";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsRules,
    ::testing::Values(
        SameCase{"both lack every chosen section", "[Notes]\nx\n", "[Header]\ny\n", Slots({6, 7, 8}), true},
        SameCase{"notes chosen: one has notes", "[Notes]\nx\n", "", Slots({5}), false},
        SameCase{"notes not chosen", "[Notes]\nx\n[/N]\n[CableDump]\nc\n", "[CableDump]\nc\n", Slots({8}), true},
        SameCase{"same lines, other order", "[Notes]\na\nb\n", "[Notes]\nb\na\n", Slots({5}), false},
        SameCase{"case counts", "[Notes]\nPad\n", "[Notes]\npad\n", Slots({5}), false},
        SameCase{"trailing space counts", "[Notes]\n1 2 \n", "[Notes]\n1 2\n", Slots({5}), false},
        SameCase{"one line more", "[Notes]\na\n", "[Notes]\na\n\n", Slots({5}), false},
        SameCase{"two empty sections", "[Notes]\n[/Notes]\n", "[Notes]\n[/x]\n", Slots({5}), true},
        SameCase{"empty filter: anything", "[Notes]\na\n", "[ModuleDump]\nb\n", TSectionSet(), true},
        SameCase{"empty filter: two empty files", "", "", TSectionSet(), true},
        SameCase{"sections compared by slot, not by file position",
                 "[CableDump]\nc\n[/x]\n[ModuleDump]\nm\n[/x]\n", "[ModuleDump]\nm\n[/x]\n[CableDump]\nc\n[/x]\n",
                 Slots({6, 8}), true},
        SameCase{"second module dump is the mono slot", "[ModuleDump]\n1 \n[/x]\n[ModuleDump]\n0 \n[/x]\n",
                 "[ModuleDump]\n1 \n[/x]\n", Slots({6}), true},
        SameCase{"mono slot chosen and missing", "[ModuleDump]\n1 \n[/x]\n[ModuleDump]\n0 \n[/x]\n",
                 "[ModuleDump]\n1 \n[/x]\n", Slots({7}), false},
        SameCase{"line ends do not count", "[Notes]\r\na\r\n", "[Notes]\na", Slots({5}), true}),
    [](const ::testing::TestParamInfo<SameCase>& param) { return "case" + std::to_string(param.index); });

TEST(SameAs, UsesOnlyThisPatchsFilterAndRejectsMissingOther) {
  auto a = TPatch::FromText("a", "[Notes]\nx\n");
  auto b = TPatch::FromText("b", "[Notes]\ny\n");
  a->Filter = TSectionSet();
  b->Filter = Slots({5});
  EXPECT_TRUE(a->SameAs(b.get()));
  EXPECT_FALSE(b->SameAs(a.get()));
  EXPECT_FALSE(a->SameAs(nullptr));
  EXPECT_FALSE(SameStrings(*a->SlotSection(5), nullptr));
}

TEST(LacksEverySlot, OnlyWhenNoChosenSlotHoldsASection) {
  auto notesOnly = TPatch::FromText("n", "[Notes]\nx\n");
  auto empty = TPatch::FromText("e", "");
  auto emptyNotes = TPatch::FromText("en", "[Notes]\n[/Notes]\n");
  EXPECT_TRUE(LacksEverySlot(*notesOnly, Slots({6, 8})));
  EXPECT_FALSE(LacksEverySlot(*notesOnly, Slots({5, 6})));
  EXPECT_TRUE(LacksEverySlot(*empty, Slots({5})));
  EXPECT_FALSE(LacksEverySlot(*emptyNotes, Slots({5})));  // an empty section is still there
  EXPECT_TRUE(LacksEverySlot(*notesOnly, TSectionSet()));
}

}  // namespace
}  // namespace pchdupes
