// The JSON report of a finished search, for scripts and for `pchdupes
// resolve`.
#pragma once

#include <string>

#include "search/search.h"

namespace pchdupes::cli {

struct Options;

// The form of the report; a reader refuses any other.
inline constexpr int kJsonReportVersion = 2;

// The whole report as one JSON document: the form and its version, the
// working folder of the run (relative paths are relative to it), the root,
// the options, the sections, the counts, the groups with their members in
// list order (and "all_compared_missing": true on a group whose patches have
// none of the compared sections), the files that failed to load and the
// folders that could not be read. Paths are exact: see json_text.h.
std::string JsonReport(const Options& options, const TSearch& search);

}  // namespace pchdupes::cli
