/*
 * Turns a PatchComparison into words and builds the whole comparison as plain text. LoadSource
 * reads one side from a file, from bytes it is given, or from an archive entry. ComparisonText
 * loads both sides and stops after the name and error lines when either side fails. Otherwise it
 * adds the verdict, a table of every slot in DisplayOrder, the unslotted differences, and unified
 * hunks for each slot that is not the same. The small helpers put counts into words and pad the
 * table's columns.
 */
#include "comparison_text.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "compare/patch_diff.h"
#include "pack/pack_reader.h"
#include "report/visible_text.h"

namespace pchdupes::app {

namespace {

// Only n == 1 takes the singular, so 0 gives "0 lines".
std::string LinesText(std::uint32_t n) { return n == 1 ? "1 line" : std::to_string(n) + " lines"; }

std::string ComparedSections(int n) {
  return n == 1 ? "1 compared section" : std::to_string(n) + " compared sections";
}

// Text already at or past `width` comes back unchanged, so a long slot word pushes the next column
// right instead of being cut.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string SectionStateText(const SlotComparison& slot) {
  switch (slot.presence) {
    // Neither leaves the switch and falls to the return below, which also covers any value outside
    // the listed cases.
    case SlotPresence::Both: return slot.same ? "same" : "differs";
    case SlotPresence::OnlyInA: return "only in A";
    case SlotPresence::OnlyInB: return "only in B";
    case SlotPresence::Neither: break;
  }
  return "in neither";
}

// Only slots marked compared are counted, and which verdict is given comes from
// comparison.duplicates, not from the tally. Example: 6 compared with 1 not the same gives "Not
// duplicates: 1 of the 6 compared sections differs."
std::string VerdictText(const PatchComparison& comparison) {
  int compared = 0, differing = 0;
  for (const SlotComparison& slot : comparison.bySlot) {
    if (!slot.compared) continue;
    ++compared;
    if (!slot.same) ++differing;
  }
  if (compared == 0) return "Duplicates: no section is compared.";
  if (comparison.duplicates)
    return compared == 1 ? "Duplicates: the 1 compared section is the same."
                         : "Duplicates: the " + ComparedSections(compared) + " are the same.";
  if (compared == 1) return "Not duplicates: the 1 compared section differs.";
  return "Not duplicates: " + std::to_string(differing) + " of the " + ComparedSections(compared) +
         (differing == 1 ? " differs." : " differ.");
}

std::string SectionSummaryText(const SlotComparison& slot, bool tooLargeToShow) {
  const std::string word(SlotWord(slot.slot));
  // A slot that hit a diff limit reports only the limit, whatever its presence.
  if (slot.limit != DiffLimit::None) return word + ": " + LimitText(slot);
  switch (slot.presence) {
    case SlotPresence::Neither: return word + ": in neither patch";
    case SlotPresence::OnlyInA: return word + ": only in A, " + (slot.aLines == 0 ? "without lines" : LinesText(slot.aLines));
    case SlotPresence::OnlyInB: return word + ": only in B, " + (slot.bLines == 0 ? "without lines" : LinesText(slot.bLines));
    case SlotPresence::Both: break;
  }
  // A slot that is the same reports only A's line count.
  if (slot.same) return word + ": the same in both, " + LinesText(slot.aLines) + (tooLargeToShow ? " (too large to show)" : "");
  // Removed and added lines are counted from the diff; kinds Same, Removed, Added, Added with 4
  // and 5 lines give "differs, 4 lines against 5; 1 removed, 2 added". B's count is a bare number,
  // never "1 line".
  int removed = 0, added = 0;
  for (const DiffLine& line : slot.lines) {
    if (line.kind == DiffLine::Kind::Removed) ++removed;
    if (line.kind == DiffLine::Kind::Added) ++added;
  }
  return word + ": differs, " + LinesText(slot.aLines) + " against " + std::to_string(slot.bLines) + "; " +
         std::to_string(removed) + " removed, " + std::to_string(added) + " added";
}

std::string ComparisonText(const std::string& a, const std::string& b, TSectionSet sections) {
  return ComparisonText(FileSource(a), FileSource(b), sections);
}

// Given bytes take priority over the archive, and an empty archive means `name` is a file path.
// For an archive, the listing is read recursively with a stop flag that is never set, and the
// first entry with a matching name is used. If that entry carries a failure, or no entry matches,
// the error is "not read from the archive". Exceptions from reading the archive become the error
// text.
LoadedPatch LoadSource(const PatchSource& source) {
  if (source.bytes) return LoadPatchText(source.name, *source.bytes);
  if (source.archive.empty()) return LoadPatch(source.name);
  LoadedPatch loaded;
  try {
    const std::atomic<bool> never{false};
    const TPackListing listing = ReadArchive(source.archive, true, never);
    for (const TPackEntry& entry : listing.entries) {
      if (entry.name != source.entry) continue;
      if (!entry.failure.empty()) break;
      return LoadPatchText(source.name, entry.bytes);
    }
    loaded.error = source.name + ": not read from the archive";
  } catch (const std::exception& error) {
    loaded.error = error.what();
  }
  return loaded;
}

std::string ComparisonText(const PatchSource& a, const PatchSource& b, TSectionSet sections) {
  // The names are written before anything is loaded, so the header appears even when both loads
  // fail.
  std::string text = "A: " + VisibleText(a.name) + "\nB: " + VisibleText(b.name) + "\n";
  const LoadedPatch first = LoadSource(a);
  const LoadedPatch second = LoadSource(b);
  // When both sides fail, both errors are listed, A's first.
  for (const LoadedPatch* loaded : {&first, &second})
    if (!loaded->patch) text += VisibleText(loaded->error) + "\n";
  if (!first.patch || !second.patch) return text;

  const PatchComparison comparison = ComparePatches(*first.patch, *second.patch, sections);
  text += VerdictText(comparison) + "\n";
  text += "\n" + Padded("Section", 24) + Padded("Compared", 10) + "State\n";
  // The same order serves the table and the detail blocks below, so sections appear in the same
  // sequence in both.
  const std::array<int, kSlotCount> order = DisplayOrder(sections);
  for (int slot : order) {
    const SlotComparison& compared = comparison.bySlot[static_cast<std::size_t>(slot)];
    text += Padded(std::string(SlotWord(slot)), 24) + Padded(compared.compared ? "yes" : "", 10) +
            SectionStateText(compared) + "\n";
  }
  for (const std::string& name : comparison.unslottedDiffering)
    text += VisibleText(UnslottedDifferenceText(name)) + "\n";
  for (int slot : order) {
    const SlotComparison& compared = comparison.bySlot[static_cast<std::size_t>(slot)];
    // Every slot whose same flag is unset gets a heading of its own, whether it was compared or
    // not.
    if (compared.same) continue;
    text += "\n" + std::string(SlotWord(slot)) + ":\n";
    // A slot that hit a limit shows the limit text in place of any hunks.
    if (compared.limit != DiffLimit::None) {
      text += LimitText(compared) + "\n";
      continue;
    }
    for (const DiffHunk& hunk : UnifiedHunks(compared.lines)) {
      // Each hunk header has the unified-diff form "@@ -aStart,aCount +bStart,bCount @@", followed
      // by the lines from begin up to end.
      text += "@@ -" + std::to_string(hunk.aStart) + "," + std::to_string(hunk.aCount) + " +" +
              std::to_string(hunk.bStart) + "," + std::to_string(hunk.bCount) + " @@\n";
      for (std::size_t i = hunk.begin; i < hunk.end; ++i) {
        const DiffLine& line = compared.lines[i];
        // The marks are ' ' for Same, '-' for Removed and '+' for every other kind.
        const char mark = line.kind == DiffLine::Kind::Same ? ' ' : line.kind == DiffLine::Kind::Removed ? '-' : '+';
        text += mark + VisibleText(line.text) + "\n";
      }
    }
  }
  return text;
}

}  // namespace pchdupes::app
