#include "search/search.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>

#include "base/errors.h"
#include "base/app_path.h"
#include "base/paths.h"
#include "find/loader.h"
#include "find/walk.h"
#include "report/report.h"
#include "report/similar_report.h"

namespace pchdupes {

namespace {

using Clock = std::chrono::steady_clock;

// Minimum time between two refreshes of the pair on display.
constexpr auto kPairRefresh = std::chrono::milliseconds(500);

// Thrown inside a pass when the stop flag is seen, to unwind to the place
// that writes the ABORTED line.
struct StopSeen {};

// What both passes do between two pairs: refresh the pair on display and the
// progress at most twice a second, let the caller stay responsive, and look
// at the stop flag. With fewer than two patches nothing is compared, so a
// stop changes nothing and is not looked at.
class PassPoll {
public:
  PassPoll(SearchObserver& observer, const TPatchList& patches, std::size_t errors,
           const std::atomic<bool>& stop)
      : observer_(observer), patches_(patches), stop_(stop),
        progress_{SearchPhase::Comparing, patches.Count(), errors, 0, patches.Count()} {}

  void operator()(std::size_t i, std::size_t j) {
    if (Clock::now() - lastShown_ > kPairRefresh) {
      observer_.Pair(patches_[i].Path(), patches_[j].Path());
      progress_.done = i;
      observer_.Progress(progress_);
      observer_.KeepResponsive();
      lastShown_ = Clock::now();
    }
    StopIfAsked();
  }

  void StopIfAsked() const {
    if (patches_.Count() >= 2 && stop_.load(std::memory_order_relaxed)) throw StopSeen{};
  }

  void Finished() {
    progress_.done = patches_.Count();
    observer_.Progress(progress_);
  }

private:
  SearchObserver& observer_;
  const TPatchList& patches_;
  const std::atomic<bool>& stop_;
  SearchProgress progress_;
  Clock::time_point lastShown_ = Clock::now();
};

// Runs a pass that writes one report; a stop ends the report with the
// ABORTED line and leaves as EAbort.
template <typename Pass>
void RunStoppable(ReportSink& out, bool& aborted, Pass pass) {
  try {
    pass();
  } catch (const StopSeen&) {
    out.Line(kAbortedLine);
    out.Commit();
    aborted = true;
    throw EAbort();
  }
  out.Commit();
}

}  // namespace

std::string DoneStatus(std::size_t patches, std::int64_t milliseconds) {
  return "Done, processed " + std::to_string(patches) + " patches in " + std::to_string(milliseconds) + " ms.";
}

std::string UnreadableFoldersText(std::size_t folders) {
  return std::to_string(folders) + (folders == 1 ? " folder" : " folders") + " could not be read";
}

TSearch::TSearch(SearchObserver* observer) : observer_(observer), reportFolder_(AppPath()) {}

void TSearch::Status(std::string_view line) { (observer_ ? *observer_ : silent_).Status(line); }

void TSearch::Clear() {
  FPatchList.Clear();
  FErrorList.Clear();
  failures_.clear();
  unreadableFolders_.Clear();
  result_ = TSearchResult{};
}

void TSearch::FindPatches(const std::string& Path, bool Recursive) {
  if (Path.empty()) throw std::invalid_argument("No patch root directory given: type a folder or pick one with Browse.");
  SearchObserver& observer = observer_ ? *observer_ : silent_;
  const std::string root = StripTrailingSeparator(Path);
  root_ = root;

  Status(kFindingStatus);
  observer.KeepResponsive();

  // Each folder's patch files are read while the walk lists the next ones.
  TPatchLoader loader(FFilter, order_);
  std::vector<FoundFile> files;
  std::vector<std::string> unreadable;
  const std::size_t patchesBefore = FPatchList.Count();
  const std::size_t errorsBefore = FErrorList.Count();
  SearchProgress progress{SearchPhase::Finding, patchesBefore, errorsBefore, 0, 0};
  auto show = [&](std::size_t read, std::size_t failed) {
    progress.total = loader.Added();
    progress.patches = patchesBefore + read;
    progress.errors = errorsBefore + failed;
    progress.done = read + failed;
    observer.Progress(progress);
    observer.KeepResponsive();
  };
  CollectPatchFiles(root, Recursive, files, unreadable, [&](const std::string&) {
    loader.Add(files);
    show(loader.Read(), loader.Failed());
  });
  loader.Add(files);
  // The root is listed first: when it fails, nothing was searched at all,
  // and an empty result would pass for a collection without patches.
  if (!unreadable.empty() && unreadable.front() == root) throw EInOutError("Cannot read the folder", root, "");
  unreadableFolders_.AddAll(std::move(unreadable), order_);

  LoadOutcome loaded = loader.Finish(show);
  FPatchList.AddAll(std::move(loaded.patches), order_, loaded.patchKeys);
  for (TFailure& failure : loaded.failures) {
    std::string path = failure.path;
    failures_.insert_or_assign(std::move(path), std::move(failure));
  }
  FErrorList.AddAll(std::move(loaded.errors), order_);
}

const TFailure* TSearch::FailureOf(const std::string& path) const {
  const auto found = failures_.find(path);
  return found == failures_.end() ? nullptr : &found->second;
}

const TSearchResult& TSearch::CompareAll(bool Fast) {
  SearchObserver& observer = observer_ ? *observer_ : silent_;
  result_ = TSearchResult{};
  result_.Fast = Fast;
  const std::size_t count = FPatchList.Count();

  Status(kComparingStatus);
  // similar.txt belongs to the search that wrote it: one left by an earlier
  // search would pass for this one's. FindSimilar writes it afresh.
  FolderReports folder(reportFolder_);
  ReportDestination& reports = reports_ != nullptr ? *reports_ : folder;
  reports.Remove(kSimilarFileName);
  // The two lists need nothing from the comparison: they are written on a
  // thread of their own while the groups are found, and out.txt only after
  // them, so that the reports still reach the disk one after the other.
  std::future<void> lists = std::async(std::launch::async, [this, &reports] {
    const std::unique_ptr<ReportSink> dump = reports.Open(kDumpFileName);
    WritePathList(*dump, FPatchList);
    dump->Commit();
    const std::unique_ptr<ReportSink> errors = reports.Open(kErrorsFileName);
    WritePathList(*errors, FErrorList);
    errors->Commit();
  });

  const Clock::time_point start = Clock::now();
  PassPoll poll(observer, FPatchList, FErrorList.Count(), FAborted);
  const std::function<void(std::size_t, std::size_t)> checkpoint = std::ref(poll);
  try {
    const std::unique_ptr<ReportSink> out = reports.Open(kOutFileName);
    RunStoppable(*out, result_.Aborted, [&] {
      result_.Groups = FindDuplicateGroups(FPatchList, checkpoint);
      lists.get();
      WriteDuplicateBlocks(*out, FPatchList, result_.Groups, Fast, checkpoint);
      poll.StopIfAsked();
    });
  } catch (...) {
    // The lists come first: their failure is the one to name, and a stopped
    // search still leaves them whole.
    if (lists.valid()) lists.get();
    throw;
  }
  result_.ElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  result_.Processed = count;
  poll.Finished();
  Status(DoneStatus(result_.Processed, result_.ElapsedMs));
  observer.Pair("", "");
  return result_;
}

void TSearch::SetSimilarShare(std::size_t percent) {
  if (percent < 1 || percent > 100)
    throw std::invalid_argument("the share of lines variants may differ in must be from 1 to 100 percent");
  similarShare_ = percent;
}

const TSearchResult& TSearch::FindSimilar(std::size_t limit) {
  SearchObserver& observer = observer_ ? *observer_ : silent_;
  result_.Similar = SimilarPatches{};
  const std::size_t count = FPatchList.Count();
  Status(kFindingSimilarStatus);
  FolderReports folder(reportFolder_);
  const std::unique_ptr<ReportSink> out = (reports_ != nullptr ? *reports_ : folder).Open(kSimilarFileName);
  const Clock::time_point start = Clock::now();
  PassPoll poll(observer, FPatchList, FErrorList.Count(), FAborted);
  const std::function<void(std::size_t, std::size_t)> checkpoint = std::ref(poll);
  RunStoppable(*out, result_.Aborted, [&] {
    // The sections the duplicate groups were found on: the patches' own.
    const TSectionSet sections = count > 0 ? FPatchList[0].Patch->Filter : FFilter;
    result_.Similar = FindSimilarPatches(FPatchList, result_.Groups, sections, SimilarRule{limit, similarShare_}, checkpoint);
    WriteSimilarBlocks(*out, FPatchList, result_.Similar, checkpoint);
    poll.StopIfAsked();
  });
  result_.SimilarMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  poll.Finished();
  Status(DoneStatus(result_.Processed, result_.ElapsedMs));
  observer.Pair("", "");
  return result_;
}

}  // namespace pchdupes
