// The sixteen section boxes of the main window and the sections they stand
// for: which slot each box is, its column, its caption and whether it starts
// ticked, and the choice itself with its column-wide "All" and "None". Both
// windows, Qt and Win32, lay out their boxes from this table.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "read/section_set.h"

namespace pchdupes::app {

// The columns' group numbers, as the boxes and the All and None buttons
// carry them.
enum SectionColumn : int { kCommonColumn = 1, kPolyColumn = 2, kMonoColumn = 3 };

struct SectionBox {
  std::string_view name;     // the control's name
  std::string_view caption;  // its text
  int column;                // SectionColumn
  int slot;                  // the section slot it stands for
  bool startsChecked;
};

// In the order of the window's layout: down the Common column, then the
// Poly area column, then the Mono area column. A section name with two
// slots has its poly area's section first in a patch file and the mono
// area's second.
inline constexpr std::array<SectionBox, kSlotCount> kSectionBoxes = {{
    {"CheckBoxCommonHeader", "Header", kCommonColumn, 0, false},
    {"CheckBoxCommonCurrentNoteDump", "Current note dump", kCommonColumn, 1, false},
    {"CheckBoxCommonMorphMapDump", "Morph map dump", kCommonColumn, 2, false},
    {"CheckBoxCommonKeyboardAssignment", "Keyboard assignment", kCommonColumn, 3, false},
    {"CheckBoxCommonControlMapDump", "Control map dump", kCommonColumn, 4, false},
    {"CheckBoxCommonNotes", "Notes", kCommonColumn, 5, false},
    {"CheckBoxPolyModuleDump", "Module dump", kPolyColumn, 6, true},
    {"CheckBoxPolyCableDump", "Cable dump", kPolyColumn, 8, true},
    {"CheckBoxPolyParameterDump", "Parameter dump", kPolyColumn, 10, true},
    {"CheckBoxPolyCustomDump", "Custom dump", kPolyColumn, 12, false},
    {"CheckBoxPolyNameDump", "Name dump", kPolyColumn, 14, false},
    {"CheckBoxMonoModuleDump", "Module dump", kMonoColumn, 7, true},
    {"CheckBoxMonoCableDump", "Cable dump", kMonoColumn, 9, true},
    {"CheckBoxMonoParameterDump", "Parameter dump", kMonoColumn, 11, true},
    {"CheckBoxMonoCustomDump", "Custom dump", kMonoColumn, 13, false},
    {"CheckBoxMonoNameDump", "Name dump", kMonoColumn, 15, false},
}};

// The slot of the box with this control name; -1 for any other name.
int SlotOfBox(std::string_view name);

// Which sections are ticked. A window shows a box ticked exactly when its
// slot is in Filter().
class SectionChoice {
public:
  // The boxes as they start.
  SectionChoice();

  TSectionSet Filter() const { return filter_; }
  bool Checked(int slot) const { return slot >= 0 && slot < kSlotCount && filter_.Contains(slot); }

  // A box was ticked or cleared. Slots out of range are ignored.
  void SetChecked(int slot, bool checked);

  // "All" (checked) or "None" for a column: the slots whose state changes,
  // in layout order, so that the window updates only those boxes.
  std::vector<int> SetColumn(int column, bool checked);

private:
  TSectionSet filter_;
};

}  // namespace pchdupes::app
