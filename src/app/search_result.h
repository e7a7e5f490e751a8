// What a results window takes of a finished search, at once, so that it
// stays as it was while the main window starts another run: the duplicate
// groups, how they were found, and the files and folders that failed.
#pragma once

#include <string>
#include <vector>

#include "base/errors.h"
#include "read/section_set.h"
#include "results_model.h"

namespace pchdupes {
class TSearch;
}

namespace pchdupes::app {

struct SearchResult {
  ResultGroups groups;
  TSectionSet sections;
  bool fast = false;
  bool aborted = false;
  // The patch list no longer matches the result (patches were added after
  // the comparison), so no groups were taken.
  bool outdated = false;
  // The files that failed to load and why, and the folders that could not
  // be listed, in list order.
  std::vector<std::string> errors;
  std::vector<TFailure> errorReasons;
  std::vector<std::string> unreadableFolders;
};

SearchResult TakeSearchResult(const TSearch& search);
// The groups of similar patches the search found, when it looked for them
// (groups.similarLines is 0 when it did not), as TakeSearchResult takes the
// duplicates.
SearchResult TakeSimilarResult(const TSearch& search);

// The line above the list: how out.txt lists the groups, and whether the
// comparison was stopped or found nothing.
std::string ModeText(bool fast, bool aborted, bool outdated, std::size_t groups);
// "Patches: N    Duplicate groups: N    ...", the folders not read when
// there are any.
std::string TotalsText(std::size_t patches, std::size_t groups, std::size_t withDuplicate, std::size_t failed,
                       std::size_t foldersNotRead);

}  // namespace pchdupes::app
