#include "compare/patch_diff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "base/errors.h"
#include "read/section_words.h"

namespace pchdupes {

namespace {

std::vector<std::string_view> LinesOf(const TSection* section) {
  std::vector<std::string_view> lines;
  if (section == nullptr) return lines;
  lines.reserve(section->Count);
  for (std::string_view line : section->Lines()) lines.push_back(line);
  return lines;
}

// Every line as a number, equal numbers for equal lines, so that the diff
// compares numbers and a long line costs no more than a short one.
void NumberLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                 std::vector<std::uint32_t>& aIds, std::vector<std::uint32_t>& bIds) {
  std::unordered_map<std::string_view, std::uint32_t> ids;
  ids.reserve(a.size() + b.size());
  auto number = [&](const std::vector<std::string_view>& lines, std::vector<std::uint32_t>& out) {
    out.reserve(lines.size());
    for (std::string_view line : lines)
      out.push_back(ids.try_emplace(line, static_cast<std::uint32_t>(ids.size())).first->second);
  };
  number(a, aIds);
  number(b, bIds);
}

// Fills slot.lines with the differences of two sections within the limits,
// or sets slot.limit.
void DiffSections(const TSection* a, const TSection* b, SlotComparison& slot) {
  // A section too large to compare line by line may still differ in one
  // line only: its number at least tells where to look.
  auto findFirstDifference = [&] {
    if (a == nullptr || b == nullptr) return;
    const std::vector<std::string_view> aLines = LinesOf(a), bLines = LinesOf(b);
    std::size_t at = 0;
    while (at < aLines.size() && at < bLines.size() && aLines[at] == bLines[at]) ++at;
    slot.firstDifferentLine = static_cast<std::uint32_t>(at + 1);
  };
  slot.limit = SectionSizeLimit(a);
  if (slot.limit == DiffLimit::None) slot.limit = SectionSizeLimit(b);
  if (slot.limit != DiffLimit::None) return findFirstDifference();

  const std::vector<std::string_view> aText = LinesOf(a);
  const std::vector<std::string_view> bText = LinesOf(b);
  // At least the difference in length must be removed or added.
  const std::size_t lengthGap = aText.size() > bText.size() ? aText.size() - bText.size() : bText.size() - aText.size();
  if (lengthGap > kMaxDiffChanges) {
    slot.limit = DiffLimit::TooManyChanges;
    return findFirstDifference();
  }
  std::vector<std::uint32_t> aIds, bIds;
  NumberLines(aText, bText, aIds, bIds);

  // Counting the changes needs memory for the lines only; recording them
  // needs memory for every step of the search, which grows with the square
  // of the changes.
  dtl::Diff<std::uint32_t> count(aIds, bIds);
  count.onOnlyEditDistance();
  count.compose();
  if (static_cast<std::size_t>(count.getEditDistance()) > kMaxDiffChanges) {
    slot.limit = DiffLimit::TooManyChanges;
    return findFirstDifference();
  }

  // Removed lines before added ones in a change, as diff -u writes them.
  dtl::Diff<std::uint32_t> diff(aIds, bIds, true);
  diff.compose();
  const auto script = diff.getSes().getSequence();
  slot.lines.reserve(script.size());
  for (const auto& [id, info] : script) {
    DiffLine line;
    line.aLine = static_cast<std::uint32_t>(info.beforeIdx);
    line.bLine = static_cast<std::uint32_t>(info.afterIdx);
    if (info.type == dtl::SES_COMMON) {
      line.kind = DiffLine::Kind::Same;
      line.text = aText[line.aLine - 1];
    } else if (info.type == dtl::SES_DELETE) {
      line.kind = DiffLine::Kind::Removed;
      line.text = aText[line.aLine - 1];
    } else {
      line.kind = DiffLine::Kind::Added;
      line.text = bText[line.bLine - 1];
    }
    slot.lines.push_back(line);
  }
}

// The sections of a patch that no slot points at, in file order.
std::vector<const TSection*> UnslottedSections(const TPatch& patch) {
  std::vector<bool> slotted(patch.Count(), false);
  for (const TSectionRec& rec : patch.Sections)
    if (rec.Index >= 0 && static_cast<std::size_t>(rec.Index) < slotted.size()) slotted[rec.Index] = true;
  std::vector<const TSection*> sections;
  for (std::size_t k = 0; k < patch.Count(); ++k)
    if (!slotted[k]) sections.push_back(&patch[k]);
  return sections;
}

// Sections of one name are paired by their order among the unslotted ones
// of that name: the name differs when the counts differ or a pair does.
std::vector<std::string> UnslottedDiffering(const TPatch& a, const TPatch& b) {
  const std::vector<const TSection*> mine = UnslottedSections(a), theirs = UnslottedSections(b);
  auto ofName = [](const std::vector<const TSection*>& sections, std::string_view name) {
    std::vector<std::string_view> texts;
    for (const TSection* section : sections)
      if (section->Name() == name) texts.push_back(section->Text());
    return texts;
  };
  std::vector<std::string> differing;
  std::vector<std::string_view> seen;
  for (const std::vector<const TSection*>* side : {&mine, &theirs}) {
    for (const TSection* section : *side) {
      const std::string_view name = section->Name();
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      if (ofName(mine, name) != ofName(theirs, name)) differing.emplace_back(name);
    }
  }
  return differing;
}

std::string Lines(std::uint32_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

std::string WithSeparators(std::size_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

DiffLimit SectionSizeLimit(const TSection* section) {
  if (section == nullptr) return DiffLimit::None;
  if (section->Text().size() > kMaxDiffBytes) return DiffLimit::TooManyBytes;
  if (section->Count > kMaxDiffLines) return DiffLimit::TooManyLines;
  for (std::string_view line : section->Lines())
    if (line.size() > kMaxDiffLineBytes) return DiffLimit::LineTooLong;
  return DiffLimit::None;
}

PatchComparison ComparePatches(const TPatch& a, const TPatch& b, TSectionSet sections) {
  PatchComparison result;
  result.sections = sections;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    SlotComparison& out = result.bySlot[slot];
    out.slot = slot;
    out.compared = sections.Contains(slot);
    const TSection* mine = a.SlotSection(slot);
    const TSection* theirs = b.SlotSection(slot);
    out.aLines = mine == nullptr ? 0 : mine->Count;
    out.bLines = theirs == nullptr ? 0 : theirs->Count;
    if (mine != nullptr)
      out.presence = theirs != nullptr ? SlotPresence::Both : SlotPresence::OnlyInA;
    else
      out.presence = theirs != nullptr ? SlotPresence::OnlyInB : SlotPresence::Neither;
    // The test of TPatch::SameAs, slot by slot.
    out.same = mine == nullptr ? theirs == nullptr : SameStrings(*mine, theirs);
    if (out.compared && !out.same) result.duplicates = false;
    if (!out.same) DiffSections(mine, theirs, out);
  }
  result.unslottedDiffering = UnslottedDiffering(a, b);
  return result;
}

std::string UnslottedDifferenceText(std::string_view name) {
  // The sections without a slot that the instrument's editors write.
  static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
      {"KNOBMAPDUMP", "knob map dump"},
      {"INFO", "info"},
  };
  std::string shown = "[" + std::string(name) + "]";
  for (const auto& [upper, word] : kKnown)
    if (upper == name) shown = std::string(word);
  return shown + ": differs (never compared)";
}

std::array<int, kSlotCount> DisplayOrder(TSectionSet sections) {
  constexpr int kNotes = 5, kPolyNames = 14, kMonoNames = 15;
  auto firstLook = [](int slot) { return slot == kNotes || slot == kPolyNames || slot == kMonoNames; };
  auto rank = [&](int slot) { return sections.Contains(slot) ? 0 : firstLook(slot) ? 1 : 2; };
  std::array<int, kSlotCount> order{};
  std::size_t next = 0;
  for (int part = 0; part < 3; ++part) {
    for (std::size_t w = 0; w < static_cast<std::size_t>(kSlotCount); ++w) {
      const TSectionSet set = SectionWords()[w].set;
      for (int slot = 0; slot < kSlotCount; ++slot)
        if (set.Contains(slot) && rank(slot) == part) order[next++] = slot;
    }
  }
  return order;
}

std::string_view SlotWord(int slot) {
  TSectionSet one;
  one.Include(slot);
  return SectionWordsOf(one).front();
}

std::string LimitText(const SlotComparison& slot) {
  std::string why;
  switch (slot.limit) {
    case DiffLimit::None: return {};
    case DiffLimit::TooManyBytes:
      why = "a section of more than " + std::to_string(kMaxDiffBytes >> 20) + " MiB";
      break;
    case DiffLimit::TooManyLines: why = "a section of more than " + WithSeparators(kMaxDiffLines) + " lines"; break;
    case DiffLimit::LineTooLong:
      why = "a line of more than " + WithSeparators(kMaxDiffLineBytes) + " bytes";
      break;
    case DiffLimit::TooManyChanges:
      why = "more than " + WithSeparators(kMaxDiffChanges) + " lines removed and added";
      break;
  }
  const std::string where =
      slot.firstDifferentLine == 0 ? "" : ", first differing at line " + std::to_string(slot.firstDifferentLine);
  return "different, " + Lines(slot.aLines) + " against " + std::to_string(slot.bLines) + where +
         " (not compared line by line: " + why + ")";
}

std::vector<DiffHunk> UnifiedHunks(const std::vector<DiffLine>& lines, std::size_t context) {
  std::vector<DiffHunk> hunks;
  const std::size_t n = lines.size();
  auto changed = [&](std::size_t i) { return lines[i].kind != DiffLine::Kind::Same; };
  std::size_t i = 0;
  // The last line numbers of each side before lines[scanned].
  std::size_t scanned = 0;
  std::uint32_t aBefore = 0, bBefore = 0;
  while (true) {
    while (i < n && !changed(i)) ++i;
    if (i == n) break;
    DiffHunk hunk;
    hunk.begin = i > context ? i - context : 0;
    // Take in the next change while the unchanged run before it is short
    // enough for the two contexts to meet.
    std::size_t lastChange = i;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!changed(j)) continue;
      if (j - lastChange - 1 > 2 * context) break;
      lastChange = j;
    }
    hunk.end = std::min(n, lastChange + 1 + context);
    // Numbers: the first line of each side in the hunk, or the line before
    // it for a side that has none there.
    for (; scanned < hunk.begin; ++scanned) {
      if (lines[scanned].aLine != 0) aBefore = lines[scanned].aLine;
      if (lines[scanned].bLine != 0) bBefore = lines[scanned].bLine;
    }
    for (std::size_t k = hunk.begin; k < hunk.end; ++k) {
      if (lines[k].aLine != 0) ++hunk.aCount;
      if (lines[k].bLine != 0) ++hunk.bCount;
    }
    hunk.aStart = hunk.aCount == 0 ? aBefore : aBefore + 1;
    hunk.bStart = hunk.bCount == 0 ? bBefore : bBefore + 1;
    hunks.push_back(hunk);
    i = hunk.end;
  }
  return hunks;
}

LoadedPatch LoadPatch(const std::string& path) {
  LoadedPatch loaded;
  try {
    loaded.patch = TPatch::Create(path);
  } catch (const EInOutError& error) {
    loaded.error = error.what();
  } catch (const ERejected& rejected) {
    loaded.error = rejected.what();
  }
  return loaded;
}

LoadedPatch LoadPatchText(std::string name, std::string_view text) {
  LoadedPatch loaded;
  try {
    loaded.patch = TPatch::FromText(name, text);
  } catch (const ERejected& rejected) {
    loaded.error = rejected.what();
  } catch (const std::length_error&) {
    loaded.error = name + ": too large to be a patch";
  }
  return loaded;
}

}  // namespace pchdupes
