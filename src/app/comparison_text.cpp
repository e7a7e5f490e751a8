#include "comparison_text.h"

#include <algorithm>

#include "compare/patch_diff.h"
#include "report/visible_text.h"

namespace pchdupes::app {

namespace {

std::string StateText(const SlotComparison& slot) {
  switch (slot.presence) {
    case SlotPresence::Both: return slot.same ? "same" : "different";
    case SlotPresence::OnlyInA: return "only in A";
    case SlotPresence::OnlyInB: return "only in B";
    case SlotPresence::Neither: break;
  }
  return "in neither";
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string ComparisonText(const std::string& a, const std::string& b, TSectionSet sections) {
  std::string text = "A: " + VisibleText(a) + "\nB: " + VisibleText(b) + "\n";
  const LoadedPatch first = LoadPatch(a);
  const LoadedPatch second = LoadPatch(b);
  for (const LoadedPatch* loaded : {&first, &second})
    if (!loaded->patch) text += VisibleText(loaded->error) + "\n";
  if (!first.patch || !second.patch) return text;

  const PatchComparison comparison = ComparePatches(*first.patch, *second.patch, sections);
  text += comparison.duplicates ? "Duplicates: every compared section is the same.\n"
                                : "Not duplicates: a compared section differs.\n";
  text += "\n" + Padded("Section", 24) + Padded("Compared", 10) + "State\n";
  const std::array<int, kSlotCount> order = DisplayOrder(sections);
  for (int slot : order) {
    const SlotComparison& compared = comparison.bySlot[static_cast<std::size_t>(slot)];
    text += Padded(std::string(SlotWord(slot)), 24) + Padded(compared.compared ? "yes" : "", 10) +
            StateText(compared) + "\n";
  }
  for (const std::string& name : comparison.unslottedDiffering)
    text += VisibleText(UnslottedDifferenceText(name)) + "\n";
  for (int slot : order) {
    const SlotComparison& compared = comparison.bySlot[static_cast<std::size_t>(slot)];
    if (compared.same) continue;
    text += "\n" + std::string(SlotWord(slot)) + ":\n";
    if (compared.limit != DiffLimit::None) {
      text += LimitText(compared) + "\n";
      continue;
    }
    for (const DiffHunk& hunk : UnifiedHunks(compared.lines)) {
      text += "@@ -" + std::to_string(hunk.aStart) + "," + std::to_string(hunk.aCount) + " +" +
              std::to_string(hunk.bStart) + "," + std::to_string(hunk.bCount) + " @@\n";
      for (std::size_t i = hunk.begin; i < hunk.end; ++i) {
        const DiffLine& line = compared.lines[i];
        const char mark = line.kind == DiffLine::Kind::Same ? ' ' : line.kind == DiffLine::Kind::Removed ? '-' : '+';
        text += mark + VisibleText(line.text) + "\n";
      }
    }
  }
  return text;
}

}  // namespace pchdupes::app
