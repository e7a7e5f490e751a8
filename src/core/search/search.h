// The state of one search and its two steps: FindPatches fills the sorted
// lists from a root folder, CompareAll groups the duplicates and writes the
// three reports. It runs the stages below it (find, compare, report) in
// order and hands the reports a destination (report_sink.h), so it names no
// file itself. The window, the command line, the tests and the benchmarks
// all run searches through this class.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/errors.h"
#include "compare/similar_patches.h"
#include "find/duplicates.h"
#include "base/search_observer.h"
#include "find/sorted_list.h"
#include "read/section_set.h"
#include "report/report_sink.h"

namespace pchdupes {

inline constexpr std::string_view kFindingStatus = "Finding patches ...";
inline constexpr std::string_view kComparingStatus = "Comparing ...";
inline constexpr std::string_view kFindingSimilarStatus = "Finding similar patches ...";

// "Done, processed N patches in T ms."
std::string DoneStatus(std::size_t patches, std::int64_t milliseconds);

// "N folders could not be read" (or "1 folder ..."), without a full stop.
std::string UnreadableFoldersText(std::size_t folders);

// What the last CompareAll found.
struct TSearchResult {
  DuplicateGroups Groups;
  bool Fast = false;
  bool Aborted = false;
  std::size_t Processed = 0;
  std::int64_t ElapsedMs = 0;
  // What the last FindSimilar found; a limit of 0 when it was not asked.
  SimilarPatches Similar;
  std::int64_t SimilarMs = 0;
};

class TSearch {
public:
  // The observer, if any, must outlive the search's calls.
  explicit TSearch(SearchObserver* observer = nullptr);

  void SetObserver(SearchObserver* observer) { observer_ = observer; }

  // The sections compared; copied into every patch as it is read. A patch
  // of the list holds only these sections.
  TSectionSet Filter() const { return FFilter; }
  void SetFilter(TSectionSet filter) { FFilter = filter; }

  // The folder the reports go to; AppPath unless set.
  const std::string& ReportFolder() const { return reportFolder_; }
  void SetReportFolder(std::string folder) { reportFolder_ = std::move(folder); }
  // Where the reports go instead of the report folder; null for the folder.
  // It must outlive the search's calls.
  void SetReports(ReportDestination* reports) { reports_ = reports; }

  // The stop request. Safe to call from any thread and from a signal
  // handler; never cleared. CompareAll honours it.
  void Abort() noexcept { FAborted.store(true, std::memory_order_relaxed); }
  bool Aborted() const noexcept { return FAborted.load(std::memory_order_relaxed); }

  // The root of the last FindPatches, as given, without a trailing separator.
  const std::string& Root() const { return root_; }
  const TPatchList& PatchList() const { return FPatchList; }
  // Hands the patch list over, for a step that goes on with the patches
  // (an import's), leaving the search's list empty.
  TPatchList TakePatchList() {
    TPatchList taken;
    std::swap(taken, FPatchList);
    return taken;
  }
  const TErrorList& ErrorList() const { return FErrorList; }
  // Why a file of ErrorList failed to load; null for a path that is not in
  // the list.
  const TFailure* FailureOf(const std::string& path) const;
  // The folders below a root that could not be listed, in list order: the
  // patches in them were not searched.
  const TErrorList& UnreadableFolders() const { return unreadableFolders_; }
  const TSearchResult& Result() const { return result_; }

  // Empties the lists, freeing the patches, and forgets the last result.
  void Clear();

  // Reads the patch files in Path and, when Recursive, in its subdirectories
  // into the patch list; the files that fail to load go to the error list,
  // the subdirectories that cannot be listed to UnreadableFolders. Adds to
  // what the lists hold. Throws std::invalid_argument for an empty Path and
  // EInOutError, adding nothing, when Path itself cannot be listed.
  void FindPatches(const std::string& Path, bool Recursive);

  // Writes dump.txt and errors.txt, removes the similar.txt of an earlier
  // search, then groups the duplicates and writes out.txt. When a stop is
  // requested (and there are at least two patches) out.txt ends with the
  // ABORTED line and EAbort is thrown. A report that cannot be written (or
  // an old similar.txt that cannot be removed) throws EInOutError.
  const TSearchResult& CompareAll(bool Fast);

  // The most a pair of similar patches may differ in, in percent of the
  // smaller one's compared lines: 1 to 100 (else std::invalid_argument);
  // kDefaultSimilarShare unless set.
  std::size_t SimilarShare() const { return similarShare_; }
  void SetSimilarShare(std::size_t percent);

  // After CompareAll: finds the classes within `limit` lines of one another
  // (1 to kMaxSimilarLines) and the share, and writes similar.txt. A stop request ends
  // similar.txt with the ABORTED line and throws EAbort; a report that
  // cannot be written throws EInOutError.
  const TSearchResult& FindSimilar(std::size_t limit);

private:
  void Status(std::string_view line);

  SearchObserver* observer_;
  SearchObserver silent_;
  std::string reportFolder_;
  ReportDestination* reports_ = nullptr;
  std::string root_;
  TSearchResult result_;

  std::atomic<bool> FAborted{false};
  TPatchList FPatchList;
  TErrorList FErrorList;
  std::unordered_map<std::string, TFailure> failures_;
  TErrorList unreadableFolders_;
  TSectionSet FFilter;
  std::size_t similarShare_ = kDefaultSimilarShare;
  PathOrder order_;
};

}  // namespace pchdupes
