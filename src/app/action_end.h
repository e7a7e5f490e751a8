// How an action on files ended, as a window says it: the move's and undo's
// of the Results window, the import's copy and undo.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pchdupes::app {

// The status line and, when some patches were left where they were, a box
// with `title`, `headline` and the first of the reasons, the rest counted in
// `listed`'s last line.
struct ActionEnd {
  std::string title;
  std::string status;
  std::size_t problems = 0;
  std::string headline;  // "1 patch was left where it is", "N patches were left out"
  std::vector<std::string> listed;
};

// The most reasons a window lists after an action; the rest are counted. A
// Win32 message box cannot scroll, and this many lines still fit on a full
// HD screen at 200 %; the journal keeps every reason.
inline constexpr std::size_t kListedProblems = 20;

// The end of an action that left `problems` (one reason each), with the
// headline for one of them and for several ("N " before `many`).
ActionEnd ActionEndOf(std::string title, std::string status, const std::vector<std::string>& problems,
                      const std::string& one, const std::string& many);

}  // namespace pchdupes::app
