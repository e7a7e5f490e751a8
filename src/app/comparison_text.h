// The comparison of two patches in words: the verdict, each section's
// state and the line that sums a section up, which the Qt pane shows in its
// table and labels, and all of it as plain text for a window that shows it
// in a text box: the sixteen sections (the compared ones first) with their
// states, then the differing lines of each section that differs.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "compare/patch_diff.h"
#include "read/section_set.h"

namespace pchdupes::app {

// "Duplicates: the 3 compared sections are the same.", "Not duplicates: 1
// of the 6 compared sections differs.", ...
std::string VerdictText(const PatchComparison& comparison);
// "same", "differs", "only in A", "only in B", "in neither".
std::string SectionStateText(const SlotComparison& slot);
// What a section's lines are: "poly-cable-dump: differs, 4 lines against
// 5; 1 removed, 2 added", "notes: only in A, 2 lines", ...; a section that
// is the same and `tooLargeToShow` says so.
std::string SectionSummaryText(const SlotComparison& slot, bool tooLargeToShow);

// Reads both files and compares them on `sections`; the text says so when
// one cannot be read. Lines end in "\n". Paths are shown with VisibleText.
std::string ComparisonText(const std::string& a, const std::string& b, TSectionSet sections);

// One side of a comparison, shown under `name`: the file at `name`, the
// bytes given, or the entry `entry` of the archive `archive`, read when the
// comparison is made (on a worker, in a window that makes it there).
struct PatchSource {
  std::string name;
  std::optional<std::string> bytes;
  std::string archive;
  std::string entry;
};
inline PatchSource FileSource(std::string path) {
  PatchSource source;
  source.name = std::move(path);
  return source;
}
LoadedPatch LoadSource(const PatchSource& source);
std::string ComparisonText(const PatchSource& a, const PatchSource& b, TSectionSet sections);

}  // namespace pchdupes::app
