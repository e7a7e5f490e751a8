// The section words of the command line and the slots they stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "section_set.h"

namespace pchdupes::cli {

struct SectionWord {
  std::string_view word;
  TSectionSet slots;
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

}  // namespace pchdupes::cli
