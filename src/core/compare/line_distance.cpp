#include "compare/line_distance.h"

#include <algorithm>
#include <vector>

namespace pchdupes {

namespace {

void SplitLines(const TSection& section, std::vector<std::string_view>& lines) {
  lines.clear();
  lines.reserve(section.Count);
  for (std::string_view line : section.Lines()) lines.push_back(line);
}

}  // namespace

std::size_t LineDistance(std::span<const std::string_view> a, std::span<const std::string_view> b,
                         std::size_t limit, TDistanceScratch& scratch) {
  // Lines the two share at the start and at the end take no part: an
  // optimal script never needs to touch them, and variants differ in a few
  // lines in the middle, so what is left is small.
  std::size_t front = 0;
  while (front < a.size() && front < b.size() && a[front] == b[front]) ++front;
  a = a.subspan(front);
  b = b.subspan(front);
  std::size_t back = 0;
  while (back < a.size() && back < b.size() && a[a.size() - 1 - back] == b[b.size() - 1 - back]) ++back;
  a = a.first(a.size() - back);
  b = b.first(b.size() - back);
  if (a.size() < b.size()) std::swap(a, b);
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if (n - m > limit) return limit + 1;
  if (m == 0) return n;

  // Row i holds the distances from a[0, i) to b[0, j) for the j within
  // `limit` of i; a cell outside that band is past the limit whatever it
  // holds, so it is taken as limit + 1. Cell j of the band sits at
  // j - i + limit.
  const std::size_t over = limit + 1;
  const std::size_t width = 2 * limit + 1;
  std::vector<std::size_t>& previous = scratch.previous;
  std::vector<std::size_t>& current = scratch.current;
  previous.assign(width + 2, over);
  current.assign(width + 2, over);
  auto at = [&](std::vector<std::size_t>& row, std::size_t i, std::size_t j) -> std::size_t& {
    return row[j + limit + 1 - i];  // one cell of margin on each side
  };
  for (std::size_t j = 0; j <= std::min(m, limit); ++j) at(previous, 0, j) = j;
  for (std::size_t i = 1; i <= n; ++i) {
    std::fill(current.begin(), current.end(), over);
    const std::size_t first = i > limit ? i - limit : 0;
    const std::size_t last = std::min(m, i + limit);
    std::size_t best = over;
    for (std::size_t j = first; j <= last; ++j) {
      std::size_t cell;
      if (j == 0) {
        cell = i;
      } else {
        const std::size_t diagonal = at(previous, i - 1, j - 1) + (a[i - 1] == b[j - 1] ? 0 : 1);
        // The row above at j and this row at j - 1: a line removed, a line added.
        const std::size_t up = at(previous, i - 1, j) + 1;
        const std::size_t left = at(current, i, j - 1) + 1;
        cell = std::min({diagonal, up, left});
      }
      cell = std::min(cell, over);
      at(current, i, j) = cell;
      best = std::min(best, cell);
    }
    if (best > limit) return over;
    std::swap(previous, current);
  }
  return std::min(at(previous, n, m), over);
}

std::size_t LineDistance(std::span<const std::string_view> a, std::span<const std::string_view> b,
                         std::size_t limit) {
  TDistanceScratch scratch;
  return LineDistance(a, b, limit, scratch);
}

std::size_t SectionDistance(const TSection* a, const TSection* b, std::size_t limit, TDistanceScratch& scratch) {
  if (a == nullptr && b == nullptr) return 0;
  if (a == nullptr || b == nullptr) {
    const std::size_t lines = std::max<std::size_t>((a ? a : b)->Count, 1);
    return std::min(lines, limit + 1);
  }
  if (SameStrings(*a, b)) return 0;
  SplitLines(*a, scratch.aLines);
  SplitLines(*b, scratch.bLines);
  return LineDistance(scratch.aLines, scratch.bLines, limit, scratch);
}

std::size_t SectionDistance(const TSection* a, const TSection* b, std::size_t limit) {
  TDistanceScratch scratch;
  return SectionDistance(a, b, limit, scratch);
}

std::size_t PatchDistance(const TPatch& a, const TPatch& b, TSectionSet sections, std::size_t limit,
                          TDistanceScratch& scratch) {
  std::size_t total = 0;
  for (int slot = 0; slot < kSlotCount && total <= limit; ++slot) {
    if (!sections.Contains(slot)) continue;
    total += SectionDistance(a.SlotSection(slot), b.SlotSection(slot), limit - total, scratch);
  }
  return std::min(total, limit + 1);
}

std::size_t PatchDistance(const TPatch& a, const TPatch& b, TSectionSet sections, std::size_t limit) {
  TDistanceScratch scratch;
  return PatchDistance(a, b, sections, limit, scratch);
}

std::size_t ComparedLineCount(const TPatch& patch, TSectionSet sections) {
  std::size_t count = 0;
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (const TSection* section = patch.SlotSection(slot); section != nullptr && sections.Contains(slot))
      count += section->Count;
  return count;
}

}  // namespace pchdupes
