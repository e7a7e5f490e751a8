// The similarity stage: which sound classes of a patch list lie within a few
// lines of one another (line_distance.h gives the measure), and the groups
// they join, laid out for a person who keeps the newest version of a sound.
// A class is a duplicate group, paired by its first patch, or a patch
// without a duplicate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "find/duplicates.h"
#include "find/sorted_list.h"
#include "read/section_set.h"

namespace pchdupes {

// The most lines a search looks for variants within.
inline constexpr std::size_t kMaxSimilarLines = 10;
// The share of the smaller patch's compared lines that a pair may differ in
// at most, in percent, unless told otherwise. Without it, a chain of short
// patches, each a line or two from the next, joins sounds that have nothing
// in common; with it, a patch of 4 lines has no variant 2 lines away.
inline constexpr std::size_t kDefaultSimilarShare = 25;
// The largest distance the report spells out between a member of a group
// and the patch the group keeps (members are joined through others, so the
// two may be further apart than the limit); past it the report says "more
// than".
inline constexpr std::size_t kMaxShownDistance = 1000;
// A group of more than this many patches is named in the summaries: a rule
// that lets one group grow that large has likely joined unrelated sounds.
inline constexpr std::size_t kLargeSimilarGroup = 100;

// When two classes count as variants of one another.
struct SimilarRule {
  // The most lines, 1 to kMaxSimilarLines.
  std::size_t limit = 0;
  // The most lines in percent of the smaller patch's compared lines, 1 to 100.
  std::size_t sharePercent = kDefaultSimilarShare;

  // Whether two patches `lines` apart, the smaller with `smallerLines`
  // compared lines, are a pair: 1 to `limit` lines, and at most the share.
  bool Pairs(std::size_t lines, std::size_t smallerLines) const {
    return lines >= 1 && lines <= limit && lines * 100 <= sharePercent * smallerLines;
  }
};

// Two classes the rule pairs: the list positions of their first patches,
// a < b, and their distance, 1 or more.
struct SimilarPair {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t lines = 0;

  friend bool operator==(const SimilarPair&, const SimilarPair&) = default;
};

struct SimilarGroupMember {
  std::uint32_t position = 0;
  // The distance to the patch the group keeps: 0 for that patch and its
  // copies, and kMaxShownDistance + 1 for any distance past kMaxShownDistance.
  std::uint32_t lines = 0;
  // The index within the same group of the member this one is a copy of
  // (equal on the compared sections: the first of its duplicate group in
  // the group's order), or -1 when it is the first of its version.
  std::int32_t copyOf = -1;
};

// A connected set of classes, with every patch of each: a version and its
// copies all show, so that a person sees what moving the others would take.
struct SimilarGroup {
  // Oldest first, by the modification time of what each path leads to;
  // ties by file name with numbers in it compared as numbers ("v2" before
  // "v10"), then by the whole path alike, then in list order.
  std::vector<SimilarGroupMember> members;
  // The index of the member kept by default: the newest regular file (a
  // link, which may lead to another member, only when every member is a
  // link), of equally new ones the later in the order.
  std::uint32_t kept = 0;
};

// What a member's place in its group and the kept patch go by.
struct VersionFacts {
  std::int64_t modifiedNs = 0;  // of what the path leads to; 0 when it cannot be told
  bool link = false;
};

// The facts of the patch at a list position.
using VersionFactsOf = std::function<VersionFacts(std::size_t position)>;

// The facts from the disk, now: for a path that cannot be looked at, a
// modification time of 0 and no link.
VersionFacts VersionFactsOnDisk(const std::string& path);

// What the stage found: every pair, and the groups the pairs join.
struct SimilarPatches {
  std::size_t limit = 0;
  std::size_t sharePercent = kDefaultSimilarShare;
  // In the order of a, then b.
  std::vector<SimilarPair> pairs;
  // In the order of each group's first patch in list order.
  std::vector<SimilarGroup> groups;
};

// Finds every pair of classes whose distance on `sections` the rule pairs,
// and none other (a limit outside 1 to kMaxSimilarLines, or a share outside
// 1 to 100, throws std::invalid_argument). `duplicates` must be the
// duplicate groups of `patches` on the same sections. `poll` is called now
// and then with the pair in hand and may throw to stop the work. `factsOf`
// orders each group; when empty, the facts are looked up on the disk.
SimilarPatches FindSimilarPatches(const TPatchList& patches, const DuplicateGroups& duplicates,
                                  TSectionSet sections, SimilarRule rule,
                                  const std::function<void(std::size_t, std::size_t)>& poll,
                                  const VersionFactsOf& factsOf = {});
// The same with the default share.
SimilarPatches FindSimilarPatches(const TPatchList& patches, const DuplicateGroups& duplicates,
                                  TSectionSet sections, std::size_t limit,
                                  const std::function<void(std::size_t, std::size_t)>& poll);

}  // namespace pchdupes
