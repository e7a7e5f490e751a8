// How far apart two patches are, in lines: the smallest number of lines
// changed, added or removed that turns one into the other, section by
// section, summed over the compared slots. A slot that one patch has and the
// other lacks counts as its lines, at least one. Lines are compared by their
// bytes as the patch holds them (carriage returns already gone).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "read/patch.h"
#include "read/section_set.h"

namespace pchdupes {

// The rows of the table and the lines of the two sections that a distance is
// worked out in, kept from one pair to the next: a thread that measures many
// pairs makes one of these and hands it to every call, so that a pair costs
// no allocation once the rows have grown. It belongs to that thread alone.
// Each function below also comes without one, making its own: for a pair or
// a few.
struct TDistanceScratch {
  std::vector<std::size_t> previous, current;
  std::vector<std::string_view> aLines, bLines;
};

// The edit distance over lines between `a` and `b` when it is at most
// `limit`, and otherwise limit + 1. Time grows with the lines times the limit,
// not with the lines squared.
std::size_t LineDistance(std::span<const std::string_view> a, std::span<const std::string_view> b,
                         std::size_t limit, TDistanceScratch& scratch);
std::size_t LineDistance(std::span<const std::string_view> a, std::span<const std::string_view> b,
                         std::size_t limit);

// The distance between two sections of one slot, either of which may be
// missing, capped as LineDistance caps it.
std::size_t SectionDistance(const TSection* a, const TSection* b, std::size_t limit, TDistanceScratch& scratch);
std::size_t SectionDistance(const TSection* a, const TSection* b, std::size_t limit);

// The distance between two patches on the slots of `sections`, capped as
// LineDistance caps it: the sum stops growing past the limit.
std::size_t PatchDistance(const TPatch& a, const TPatch& b, TSectionSet sections, std::size_t limit,
                          TDistanceScratch& scratch);
std::size_t PatchDistance(const TPatch& a, const TPatch& b, TSectionSet sections, std::size_t limit);

// The lines of a patch on the slots of `sections`: what a share of lines is
// taken of.
std::size_t ComparedLineCount(const TPatch& patch, TSectionSet sections);

}  // namespace pchdupes
