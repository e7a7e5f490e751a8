// The JSON report of a finished search, for scripts.
#pragma once

#include <string>

#include "search.h"

namespace pchdupes::cli {

struct Options;

// The whole report as one JSON document: the root, the options, the
// sections, the counts, the groups with their members in list order, the
// files that failed to load and the folders that could not be read. Paths are in their report form, the form of the
// text reports; bytes that are not UTF-8 are written as \xHH, so that the
// document is valid UTF-8 whatever the names.
std::string JsonReport(const Options& options, const TSearch& search);

}  // namespace pchdupes::cli
