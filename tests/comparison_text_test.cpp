// The comparison of two patches in words, as both Results windows show it.
#include <gtest/gtest.h>

#include <string>

#include "compare/patch_diff.h"
#include "comparison_text.h"
#include "test_tree.h"

using namespace pchdupes;
using pchdupes::testing::PatchText;
using pchdupes::testing::TempDir;

namespace {

TEST(ComparisonText, ShowsEverySectionAndTheLinesThatDiffer) {
  TempDir dir;
  // The two files differ only in the text given first to PatchText; the other two arguments match,
  // so exactly one section differs.
  const std::string a = dir.Write("a.pch", PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n"));
  const std::string b = dir.Write("b.pch", PatchText("2 17 1 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n"));
  // Only the bit for slot 6 is set, which the expectations below show as poly-module-dump.
  const TSectionSet polyModules(1u << 6);

  const std::string differ = app::ComparisonText(a, b, polyModules);
  EXPECT_NE(differ.find("Not duplicates"), std::string::npos) << differ;
  // The compared section first, then all the others.
  EXPECT_NE(differ.find("State\npoly-module-dump        yes       differs\n"), std::string::npos) << differ;
  // Each of the kSlotCount slot words must start a line and be followed by a space, whether or not
  // its section is compared.
  for (int slot = 0; slot < kSlotCount; ++slot)
    EXPECT_NE(differ.find("\n" + std::string(SlotWord(slot)) + " "), std::string::npos) << SlotWord(slot);
  // The hunk names the section and keeps the unchanged first line as context before the removed
  // and the added line.
  EXPECT_NE(differ.find("\npoly-module-dump:\n@@ -1,2 +1,2 @@\n 1 \n-1 3 0 0 \n+2 17 1 0 \n"), std::string::npos)
      << differ;

  const std::string same = app::ComparisonText(a, a, polyModules);
  EXPECT_NE(same.find("Duplicates: the 1 compared section is the same."), std::string::npos) << same;
  // Identical input gives no hunk header at all.
  EXPECT_EQ(same.find("@@"), std::string::npos) << same;

  // A section without a slot that differs gets a line after the sixteen.
  const std::string knobs = dir.Write("knobs.pch", PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n") +
                                                       "[KnobMapDump]\n1 2 0 3 \n[/KnobMapDump]\n");
  const std::string unslotted = app::ComparisonText(a, knobs, polyModules);
  // The knob map section has no slot, so no filter can choose it; it still gets a line saying that
  // it differs.
  EXPECT_NE(unslotted.find(" in neither\nknob map dump: differs (never compared)\n"), std::string::npos) << unslotted;
  EXPECT_EQ(same.find("never compared"), std::string::npos) << same;

  // A file that cannot be read is named, and nothing is compared.
  const std::string gone = app::ComparisonText(a, dir / "gone.pch", polyModules);
  // The nested finds look for the file name only after the end of the line that begins with B, so
  // the name in the B heading alone does not pass.
  EXPECT_NE(gone.find("gone.pch", gone.find("\n", gone.find("B: ")) ), std::string::npos) << gone;
  // No State table means no section was compared.
  EXPECT_EQ(gone.find("State"), std::string::npos) << gone;
}

// The verdict counts the compared sections and those of them that differ.
TEST(ComparisonText, TheVerdictCountsTheComparedSections) {
  struct Case {
    const char* name;
    int compared;
    int differing;
    const char* verdict;
  };
  const Case cases[] = {
      {"none compared", 0, 0, "Duplicates: no section is compared."},
      {"one, same", 1, 0, "Duplicates: the 1 compared section is the same."},
      {"three, same", 3, 0, "Duplicates: the 3 compared sections are the same."},
      {"one, differs", 1, 1, "Not duplicates: the 1 compared section differs."},
      {"one of six differs", 6, 1, "Not duplicates: 1 of the 6 compared sections differs."},
      {"two of six differ", 6, 2, "Not duplicates: 2 of the 6 compared sections differ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchComparison comparison;
    // The first compared slots are marked compared, and the first differing of them not the same;
    // for 6 and 2, slots 0 and 1 differ and slots 2 to 5 agree.
    for (int slot = 0; slot < c.compared; ++slot) {
      comparison.bySlot[static_cast<std::size_t>(slot)].compared = true;
      comparison.bySlot[static_cast<std::size_t>(slot)].same = slot >= c.differing;
    }
    // duplicates is kept consistent with the slots: true only when none of the compared ones
    // differs.
    comparison.duplicates = c.differing == 0;
    EXPECT_EQ(app::VerdictText(comparison), c.verdict);
  }
}

}  // namespace
