// Reading the collected patch files, on every core.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "section_set.h"
#include "sorted_list.h"
#include "walk.h"

namespace pchdupes {

struct LoadOutcome {
  std::vector<TPatchEntry> patches;  // each with its Filter set, holding only those sections
  std::vector<std::string> errors;   // the paths that failed to load
};

// Reads every file with TPatch::CreateKeeping, keeping the sections of
// `filter`. A file that cannot be read or is
// rejected goes to `errors`; any other failure (out of memory, say) stops the
// loading and is rethrown here. `onTick` runs on the calling thread at least
// every 100 ms while the reading goes on, with the counts so far.
LoadOutcome LoadPatches(std::vector<FoundFile> files, TSectionSet filter,
                        const std::function<void(std::size_t read, std::size_t failed)>& onTick);

}  // namespace pchdupes
