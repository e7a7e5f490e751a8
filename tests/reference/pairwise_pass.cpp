/*
 * Builds the reference out.txt text by testing pairs directly: for each patch i, it tests every
 * other j, or only later ones in fast mode. Before i's first duplicate it writes a blank line and
 * i's path; each duplicate follows, indented. Fast mode stops at the first duplicate. The stop
 * flag is checked after every comparison.
 */
#include "pairwise_pass.h"

#include "report/report.h"

namespace pchdupes::reference {

std::string PairwiseOut(const TPatchList& patches, bool fast, const std::atomic<bool>* stop,
                        std::size_t* comparisons) {
  std::string out;
  std::size_t tests = 0;
  const std::size_t count = patches.Count();
  auto line = [&](std::string_view text) {
    out.append(text);
    out.append("\r\n");
  };
  for (std::size_t i = 0; i < count; ++i) {
    bool started = false;
    for (std::size_t j = fast ? i + 1 : 0; j < count; ++j) {
      if (j == i) continue;
      ++tests;
      if (patches[i].Patch->SameAs(patches[j].Patch.get())) {
        if (!started) {
          line("");
          line(patches[i].Path());
          started = true;
        }
        out.append(kDuplicateIndent);
        line(patches[j].Path());
        if (fast) break;
      }
      if (stop != nullptr && stop->load()) {
        line(kAbortedLine);
        if (comparisons != nullptr) *comparisons = tests;
        return out;
      }
    }
  }
  if (comparisons != nullptr) *comparisons = tests;
  return out;
}

}  // namespace pchdupes::reference
