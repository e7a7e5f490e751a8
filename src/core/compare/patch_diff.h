// The comparison of two patches, section by section, that shows why they are
// or are not duplicates: for every slot, whether the chosen sections take it
// in, whether each patch has it, whether the two agree, and for a slot where
// they disagree, the line differences. The command line's `diff` and the
// window's compare pane show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "read/patch.h"
#include "read/section_set.h"

namespace pchdupes {

// Where a slot's section is.
enum class SlotPresence : std::uint8_t { Both, OnlyInA, OnlyInB, Neither };

// One line of a section's differences. Line numbers count from 1 within the
// section; a side that does not have the line has 0.
struct DiffLine {
  enum class Kind : std::uint8_t { Same, Removed, Added };  // Removed: only in A; Added: only in B
  Kind kind = Kind::Same;
  std::uint32_t aLine = 0;
  std::uint32_t bLine = 0;
  std::string_view text;  // without its line feed; a view into A's or B's text
};

// Why a slot that differs has no line differences: the sections are past one
// of the limits below.
enum class DiffLimit : std::uint8_t { None, TooManyBytes, TooManyLines, LineTooLong, TooManyChanges };

// The limits that keep the comparison of one slot within about ten
// milliseconds and a few megabytes whatever the files hold (bench/bench_diff
// shows it). Real sections are a few hundred lines of under 200 bytes, far
// inside all of them.
//
// The text of one section, either side. A patch file is a few kilobytes; past
// a megabyte a section is not something a person reads line by line, and the
// window would have to lay all of it out.
inline constexpr std::size_t kMaxDiffBytes = std::size_t{1} << 20;
// The lines of one section, either side. Counting the changes (dtl's O(NP)
// algorithm) takes time in proportion to the lines times the changes, at
// worst the square of the lines: about 10 ms here.
inline constexpr std::size_t kMaxDiffLines = 2000;
// One line. The diff does not mind (lines are compared by number), but a view
// or a terminal showing a line of hundreds of kilobytes stalls, and no patch
// line a person wrote is that long.
inline constexpr std::size_t kMaxDiffLineBytes = 16 * 1024;
// Lines removed plus lines added. Recording the changes costs time and memory
// in proportion to their square (about 9 ms and 2.5 MB here); a section with
// more changes than this is better described by its sizes.
inline constexpr std::size_t kMaxDiffChanges = 500;

// The size limit a section passes, or DiffLimit::None (also for no section):
// a view showing a section whole keeps to the same limits.
DiffLimit SectionSizeLimit(const TSection* section);

struct SlotComparison {
  int slot = 0;
  bool compared = false;  // one of the chosen sections
  SlotPresence presence = SlotPresence::Neither;
  // The slot as SameAs judges it: in neither patch, or in both with
  // byte-identical lines.
  bool same = true;
  std::uint32_t aLines = 0;  // the lines of A's section (0 without one)
  std::uint32_t bLines = 0;
  // For a slot that is not the same: every line of both sections, in order,
  // each marked; empty when `limit` says the sections were too large.
  std::vector<DiffLine> lines;
  DiffLimit limit = DiffLimit::None;
  // With a limit, where A and B first part when both have the section: the
  // number of the first line that differs or that one side lacks (0 when not
  // looked for).
  std::uint32_t firstDifferentLine = 0;
};

struct PatchComparison {
  TSectionSet sections;
  std::array<SlotComparison, kSlotCount> bySlot;  // in slot order
  // Whether every chosen slot is the same: what a.SameAs(&b) answers with the
  // chosen sections as a's Filter.
  bool duplicates = true;
  // The names (upper case, as read) of the sections without a slot that the
  // two patches do not hold alike, each once, in A's file order and then
  // B's. They never decide `duplicates`, and without them two patches that
  // differ only there would look the same in every view.
  std::vector<std::string> unslottedDiffering;
};

// Compares A with B on every slot, marking the chosen `sections`. The line
// texts are views into the patches, so the result must not outlive them.
PatchComparison ComparePatches(const TPatch& a, const TPatch& b, TSectionSet sections);

// What a view shows for a section without a slot that differs, one line:
// "knob map dump: differs (never compared)". A name of the instrument's files
// is named in words; any other keeps its brackets.
// The name is the file's bytes: a view escapes them as it escapes lines.
std::string UnslottedDifferenceText(std::string_view name);

// The slots in the order to show them: the chosen ones first, then the notes
// and the name dumps (where a user looks first), then the others; each part
// in the order of the section words.
std::array<int, kSlotCount> DisplayOrder(TSectionSet sections);

// The section word of a slot ("poly-name-dump").
std::string_view SlotWord(int slot);

// A differing slot whose lines were not compared, in words: "different, N
// lines against M", where they first differ, and the limit that stopped it. Empty for any other slot.
std::string LimitText(const SlotComparison& slot);

// A unified-diff hunk: lines[begin, end) of a slot's lines, with the numbers
// of its "@@ -aStart,aCount +bStart,bCount @@" line (a start is the line
// before the hunk when its count is 0, as diff -u writes it).
struct DiffHunk {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint32_t aStart = 0;
  std::uint32_t aCount = 0;
  std::uint32_t bStart = 0;
  std::uint32_t bCount = 0;
};

// The hunks of a slot's lines with `context` unchanged lines around each
// change; changes closer than twice that share a hunk.
std::vector<DiffHunk> UnifiedHunks(const std::vector<DiffLine>& lines, std::size_t context = 3);

// A patch read for a comparison, or why it could not be.
struct LoadedPatch {
  std::unique_ptr<TPatch> patch;
  std::string error;  // names the file and the reason; empty when read
};

// Reads a patch as the search reads it. A file the search would put in
// errors.txt (unreadable, or rejected for its header) gives a message instead.
LoadedPatch LoadPatch(const std::string& path);
// The same for a patch's bytes read from elsewhere (an archive's entry),
// named `name` in what it says.
LoadedPatch LoadPatchText(std::string name, std::string_view text);

}  // namespace pchdupes
