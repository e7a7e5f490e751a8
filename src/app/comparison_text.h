// The comparison of two patches as plain text, for a window that shows it
// in a text box: the sixteen sections (the compared ones first) with their
// states, then the differing lines of each section that differs.
#pragma once

#include <string>

#include "read/section_set.h"

namespace pchdupes::app {

// Reads both files and compares them on `sections`; the text says so when
// one cannot be read. Lines end in "\n". Paths are shown with VisibleText.
std::string ComparisonText(const std::string& a, const std::string& b, TSectionSet sections);

}  // namespace pchdupes::app
