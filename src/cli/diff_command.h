// pchdupes diff: why two patches are or are not duplicates, section by
// section.
#pragma once

#include <iosfwd>
#include <string>

#include "patch_diff.h"

namespace pchdupes::cli {

// As cmp and diff use them.
enum DiffStatus : int {
  kDiffDuplicates = 0,
  kDiffNotDuplicates = 1,
  kDiffTrouble = 2,  // a usage error, or a file that cannot be compared
};

// The diff command, as main() runs it; argv[0] is "diff".
int DiffMain(int argc, const char* const* argv);

// Writes a comparison as the command shows it: one line per slot, the
// verdict, then a unified diff of each differing section under its word.
// `colour` adds the terminal's colours (to the compared sections only);
// without `utf8` the marks are ASCII ("!=" for "≠").
void WriteComparison(std::ostream& out, const PatchComparison& comparison, const std::string& aPath,
                     const std::string& bPath, bool colour, bool utf8 = true);

}  // namespace pchdupes::cli
