// The JSON report of a finished search, for scripts and for `pchdupes
// resolve`.
#pragma once

#include <cstddef>
#include <string>

#include "compare/similar_patches.h"
#include "find/duplicates.h"
#include "find/sorted_list.h"
#include "read/section_set.h"

namespace pchdupes {

// The form of the report; a reader refuses any other.
inline constexpr int kJsonReportVersion = 3;

// The whole report as one JSON document: the form and its version, the
// working folder of the run (relative paths are relative to it), the root,
// the options, the sections, the counts, the groups with their members in
// list order, the digest of each member's bytes as the search read them
// and its kind ("file" or "link"; and "all_compared_missing": true on a
// group whose patches have none of the compared sections), the files that
// failed to load and the folders that could not be read. When similar
// patches were asked for: every pair, and every similar group with its
// members in the group's order, each one's distance to the kept patch, its
// digest, its kind and the index of the member it is a copy of (null for
// none), and the index of the kept patch. Paths are exact: see json_text.h.
struct JsonReportInput {
  std::string directory;  // the working folder of the run
  std::string root;       // as it was given
  bool recursive = false;
  bool fast = false;
  std::size_t similarLines = 0;  // the limit of similar patches asked for; 0: not asked
  std::size_t similarShare = kDefaultSimilarShare;  // in percent of the smaller patch's lines
  TSectionSet sections;
  // What the search found; each must be given.
  const TPatchList* patches = nullptr;
  const TErrorList* errors = nullptr;
  const TErrorList* unreadableFolders = nullptr;
  const DuplicateGroups* groups = nullptr;
  const SimilarPatches* similar = nullptr;
};

std::string JsonReport(const JsonReportInput& input);

}  // namespace pchdupes
