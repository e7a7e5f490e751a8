// The comparison pass done the plain way: every patch against every other,
// in list order. It is the reference the grouped pass is held to, and the
// baseline of the benchmarks.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "find/sorted_list.h"

namespace pchdupes::reference {

// The bytes out.txt gets from testing every pair (i, j), j running from 0
// (or from i + 1 in fast mode) and skipping i, with SameAs of the patch at
// i. In fast mode a patch lists only its first later duplicate. When `stop`
// is set the pass ends after the comparison that sees it with the ABORTED
// line. `comparisons`, when given, receives the number of SameAs calls.
std::string PairwiseOut(const TPatchList& patches, bool fast, const std::atomic<bool>* stop = nullptr,
                        std::size_t* comparisons = nullptr);

}  // namespace pchdupes::reference
