// How a search talks to whoever runs it: the window, the command line, the
// tests and the benchmarks each give one of these.
#pragma once

#include <cstddef>
#include <string_view>

namespace pchdupes {

// Finding and Comparing are the two steps of a search; Resolving and
// Undoing are the moves of a resolve and of its undo.
enum class SearchPhase { Finding, Comparing, Resolving, Undoing };

struct SearchProgress {
  SearchPhase phase = SearchPhase::Finding;
  std::size_t patches = 0;  // patches read so far
  std::size_t errors = 0;   // files that failed so far
  std::size_t done = 0;     // Finding: files looked at; Comparing: patches done; else entries done
  std::size_t total = 0;    // Finding: patch files found so far; Comparing: all patches; else all entries
};

// Every call comes from the thread that runs the search. The default of each
// is to do nothing.
class SearchObserver {
public:
  virtual ~SearchObserver() = default;

  // The status line: what the search is doing.
  virtual void Status(std::string_view /*line*/) {}
  // The pair being compared; two empty texts clear it.
  virtual void Pair(std::string_view /*first*/, std::string_view /*second*/) {}
  // Counts for a progress display; called now and then, not for every file.
  virtual void Progress(const SearchProgress& /*progress*/) {}
  // A chance to keep a window responsive: once per directory, during long
  // reading at least every 100 ms, and with each refresh of the pair.
  virtual void KeepResponsive() {}
};

}  // namespace pchdupes
