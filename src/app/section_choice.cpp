/*
 * Maps control names to section slots and holds the ticked sections, starting from the table's
 * default ticks.
 */
#include "section_choice.h"

namespace pchdupes::app {

int SlotOfBox(std::string_view name) {
  for (const SectionBox& box : kSectionBoxes) {
    if (box.name == name) return box.slot;
  }
  return -1;
}

SectionChoice::SectionChoice() {
  for (const SectionBox& box : kSectionBoxes) {
    if (box.startsChecked) filter_.Include(box.slot);
  }
}

void SectionChoice::SetChecked(int slot, bool checked) {
  if (slot < 0 || slot >= kSlotCount) return;
  if (checked) {
    filter_.Include(slot);
  } else {
    filter_.Exclude(slot);
  }
}

std::vector<int> SectionChoice::SetColumn(int column, bool checked) {
  std::vector<int> changed;
  for (const SectionBox& box : kSectionBoxes) {
    // Boxes already in the wanted state are skipped, so All on the Poly column at start returns
    // only slots 12 and 14.
    if (box.column != column || Checked(box.slot) == checked) continue;
    SetChecked(box.slot, checked);
    changed.push_back(box.slot);
  }
  return changed;
}

}  // namespace pchdupes::app
