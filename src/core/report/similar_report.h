// similar.txt: the groups of similar patches, written only when a search is
// asked to find them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "compare/similar_patches.h"
#include "find/sorted_list.h"
#include "report/report.h"

namespace pchdupes {

inline constexpr std::string_view kSimilarFileName = "similar.txt";

// How a member's distance to the kept patch is shown: "(1 line)",
// "(3 lines)", "(more than 1000 lines)".
std::string DistanceText(std::uint32_t lines);

// What similar.txt says of member k before its path: its number in the
// group, then "(kept)" or its distance to the kept patch, and whose copy it
// is: "2. (3 lines)", "3. (kept)", "4. (3 lines, copy of 2)".
std::string SimilarMemberText(const SimilarGroup& group, std::size_t k);

// One block per group: an empty line, then every member in the group's
// order, after eight spaces, SimilarMemberText and its path. `afterBlock`
// runs after each block with the pair it ended on.
void WriteSimilarBlocks(ReportSink& out, const TPatchList& patches, const SimilarPatches& similar,
                        const std::function<void(std::size_t, std::size_t)>& afterBlock);

// The most groups LargeSimilarGroupsText names by a path.
inline constexpr std::size_t kLargeGroupsNamed = 3;

// For the summaries, after "N similar groups": the groups of more than
// kLargeSimilarGroup patches and the first path of each, as in
// " (1 of more than 100 patches: PATH)"; "" when there is none. Paths are
// shown through `pathForm` when given.
std::string LargeSimilarGroupsText(const TPatchList& patches, const SimilarPatches& similar,
                                   const std::function<std::string(std::string_view)>& pathForm = {});

}  // namespace pchdupes
