// pchdupes diff: why two patches are or are not duplicates, section by
// section.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "compare/patch_diff.h"
#include "compare/similar_patches.h"

namespace pchdupes::cli {

// As cmp and diff use them.
enum DiffStatus : int {
  kDiffDuplicates = 0,
  kDiffNotDuplicates = 1,
  kDiffTrouble = 2,  // a usage error, or a file that cannot be compared
};

// The diff command, as main() runs it; argv[0] is "diff".
int DiffMain(int argc, const char* const* argv);

// For a comparison asked whether A and B are similar (--similar): the limit
// and the share a search pairs them by, their distance in lines, capped at
// limit + 1 (line_distance.h), and the compared lines of the smaller. A
// limit of 0: not asked.
struct Similarity {
  std::size_t limit = 0;
  std::size_t sharePercent = kDefaultSimilarShare;
  std::size_t lines = 0;
  std::size_t smallerLines = 0;
};

// Writes a comparison as the command shows it: one line per slot, the
// verdict, then a unified diff of each differing section under its word.
// `colour` adds the terminal's colours (to the compared sections only);
// without `utf8` the marks are ASCII ("!=" for "≠"). For patches that are not
// duplicates the verdict adds, when asked, whether they are similar.
void WriteComparison(std::ostream& out, const PatchComparison& comparison, const std::string& aPath,
                     const std::string& bPath, bool colour, bool utf8 = true, Similarity similarity = {});

}  // namespace pchdupes::cli
