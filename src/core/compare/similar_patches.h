// The similarity stage: which sound classes of a patch list lie within a few
// lines of one another (line_distance.h gives the measure). A class is a
// duplicate group, shown by its first patch, or a patch without a duplicate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "find/duplicates.h"
#include "find/sorted_list.h"
#include "read/section_set.h"

namespace pchdupes {

// The most lines a search looks for variants within.
inline constexpr std::size_t kMaxSimilarLines = 10;
// The largest distance the report spells out between a member of a group
// and its first patch (members are joined through others, so the two may be
// further apart than the limit); past it the report says "more than".
inline constexpr std::size_t kMaxShownDistance = 1000;

// Two classes within the limit: the list positions of their first patches,
// a < b, and their distance, 1 or more.
struct SimilarPair {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t lines = 0;

  friend bool operator==(const SimilarPair&, const SimilarPair&) = default;
};

struct SimilarGroupMember {
  std::uint32_t position = 0;
  // The distance to the group's first patch: 0 for the first itself, and
  // kMaxShownDistance + 1 for any distance past kMaxShownDistance.
  std::uint32_t lines = 0;
  // The index within the same group of the member this one is a byte copy
  // of on the chosen sections, or -1 when it is a version of its own.
  std::int32_t copyOf = -1;
};

// What the stage found: every pair, and the groups the pairs join.
struct SimilarPatches {
  std::size_t limit = 0;
  // In the order of a, then b.
  std::vector<SimilarPair> pairs;
  // Each group is a connected set of classes, in list order, with each
  // member's distance to the first; groups in the order of their first
  // members.
  std::vector<std::vector<SimilarGroupMember>> groups;
};

// Finds every pair of classes whose distance on `sections` is from 1 to
// `limit` (1 to kMaxSimilarLines, else std::invalid_argument), and none
// other. `duplicates` must be the duplicate groups of `patches` on the same
// sections. `poll` is called now and then with the pair in hand and may throw
// to stop the work.
SimilarPatches FindSimilarPatches(const TPatchList& patches, const DuplicateGroups& duplicates,
                                  TSectionSet sections, std::size_t limit,
                                  const std::function<void(std::size_t, std::size_t)>& poll);

}  // namespace pchdupes
