/*
 * Copies a finished TSearch's duplicate or similar groups into a SearchResult that no longer
 * depends on the search, and builds the two text lines shown above the result list. Both takers
 * first copy the counts, root and compared sections. They then refuse the groups when the patch
 * list has changed size since the comparison, because group positions index that list. Positions
 * beyond the list are skipped, and a group left with fewer than two members is dropped. ModeText
 * and TotalsText only format the values they are given.
 */
#include "search_result.h"

#include "search/search.h"
#include "read/patch.h"

namespace pchdupes::app {

SearchResult TakeSimilarResult(const TSearch& search) {
  SearchResult taken;
  const TSearchResult& result = search.Result();
  const TPatchList& patches = search.PatchList();
  taken.aborted = result.Aborted;
  taken.groups.patches = patches.Count();
  taken.groups.root = search.Root();
  taken.groups.similar = true;
  taken.groups.similarLines = result.Similar.limit;
  taken.sections = search.Filter();
  // A limit of 0 means no similar search ran, so the result keeps groups.similarLines at 0 and
  // carries no groups.
  if (result.Similar.limit == 0) return taken;
  // An aborted run is taken as it stands; a finished one whose processed count differs from the
  // list's count is outdated, flagged only when it had groups to show.
  if (!result.Aborted && result.Processed != patches.Count()) {
    taken.outdated = !result.Similar.groups.empty();
    return taken;
  }
  std::vector<std::string> paths, digests;
  std::vector<std::uint32_t> distances;
  for (const SimilarGroup& group : result.Similar.groups) {
    paths.clear();
    digests.clear();
    distances.clear();
    for (const SimilarGroupMember& member : group.members) {
      if (member.position >= patches.Count()) continue;
      const TPatchEntry& entry = patches[member.position];
      paths.push_back(entry.Path());
      distances.push_back(member.lines);
      digests.push_back(DigestText(entry.Patch->Digest));
    }
    // The three vectors stay index-aligned: each kept member adds one path, one line distance and
    // one digest.
    if (paths.size() >= 2) taken.groups.AddSimilarGroup(paths, distances, digests);
  }
  return taken;
}

SearchResult TakeSearchResult(const TSearch& search) {
  SearchResult taken;
  const TSearchResult& result = search.Result();
  const TPatchList& patches = search.PatchList();
  taken.fast = result.Fast;
  taken.groups.fast = result.Fast;
  taken.aborted = result.Aborted;
  taken.groups.patches = patches.Count();
  taken.groups.root = search.Root();
  taken.sections = search.Filter();
  for (const std::string& path : search.ErrorList()) {
    taken.errors.push_back(path);
    const TFailure* failure = search.FailureOf(path);
    taken.errorReasons.push_back(failure != nullptr ? *failure : TFailure{"", path, ""});
  }
  for (const std::string& path : search.UnreadableFolders()) taken.unreadableFolders.push_back(path);

  const DuplicateGroups& groups = result.Groups;
  // A finished comparison processed the whole list; a list of another size
  // was changed since, and its positions no longer name the same patches.
  if (!result.Aborted && groups.GroupCount() > 0 && result.Processed != patches.Count()) {
    taken.outdated = true;
    return taken;
  }
  std::vector<std::string> paths;
  for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
    paths.clear();
    // Decided by the first member that is in range; it stays false for a group with none.
    bool allComparedMissing = false;
    for (std::uint32_t position : groups.Group(g)) {
      if (position >= patches.Count()) continue;
      // The members are alike on the compared sections: one tells for all.
      if (paths.empty()) allComparedMissing = LacksEverySlot(*patches[position].Patch, taken.sections);
      paths.push_back(patches[position].Path());
    }
    if (paths.size() >= 2) taken.groups.AddGroup(paths, allComparedMissing);
  }
  return taken;
}

std::string ModeText(bool fast, bool aborted, bool outdated, std::size_t groups) {
  std::string mode = fast ? "Fast comparison: out.txt lists for each patch only its next duplicate. Here each "
                                   "such chain is shown as one group."
                                 : "Normal comparison: out.txt lists for each patch with duplicates all the others "
                                   "of its group.";
  if (outdated)
    mode = "The patch list has changed since the last comparison. Compare again to see its duplicates.";
  else if (groups == 0)
    mode += " No duplicates were found.";
  // Checked last, so the stop notice is prefixed to whichever text was chosen, the outdated one
  // included.
  if (aborted) mode = "The comparison was stopped before it finished; the list may be incomplete. " + mode;
  return mode;
}

std::string TotalsText(std::size_t patches, std::size_t groups, std::size_t withDuplicate, std::size_t failed,
                       std::size_t foldersNotRead) {
  std::string totals = "Patches: " + std::to_string(patches) + "    Duplicate groups: " + std::to_string(groups) +
                       "    Patches with a duplicate: " + std::to_string(withDuplicate) +
                       "    Failed to load: " + std::to_string(failed);
  // The folder count is shown only when nonzero, so a run with no unreadable folders shows four
  // totals.
  if (foldersNotRead > 0) totals += "    Folders not read: " + std::to_string(foldersNotRead);
  return totals;
}

}  // namespace pchdupes::app
