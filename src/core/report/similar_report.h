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

// How a member's distance to its group's first patch is shown: "(1 line)",
// "(3 lines)", "(more than 1000 lines)".
std::string DistanceText(std::uint32_t lines);

// One block per group, as out.txt lays its blocks out: an empty line, the
// group's first patch, then every other member after eight spaces, its
// distance to the first and its path. `afterBlock` runs after each block
// with the pair it ended on.
void WriteSimilarBlocks(ReportSink& out, const TPatchList& patches, const SimilarPatches& similar,
                        const std::function<void(std::size_t, std::size_t)>& afterBlock);

}  // namespace pchdupes
