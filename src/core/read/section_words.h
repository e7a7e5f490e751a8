// The section words (one per section box of the window, and the groups) and
// the slots they stand for: the command line, the reports and the benchmarks
// name sections by them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "read/section_set.h"

namespace pchdupes {

struct SectionWord {
  std::string_view word;
  TSectionSet set;
};

// Every word, one per section box of the window, then the groups.
const std::vector<SectionWord>& SectionWords();

// The choice the window starts with: module, cable and parameter dumps of
// both areas.
TSectionSet DefaultSections();

// The slots a comma-separated list of words stands for, or nothing when a
// word is unknown (then `unknown` holds it).
std::optional<TSectionSet> ParseSections(std::string_view list, std::string& unknown);

// The word for each slot in the set, in slot order, for reports.
std::vector<std::string_view> SectionWordsOf(TSectionSet set);

}  // namespace pchdupes
