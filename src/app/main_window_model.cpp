#include "main_window_model.h"

#include <algorithm>
#include <stdexcept>

#include "base/paths.h"
#include "failure_text.h"
#include "base/errors.h"
#include "base/app_path.h"
#include "platform/files.h"
#include "platform/process.h"
#include "report/similar_report.h"

namespace pchdupes::app {

namespace {

// A progress display needs no more than a few updates a second; the walk
// reports far more often than that on a fast disk.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Whether a file can be made in the folder: the one test that holds for
// permissions, read-only mounts and access lists alike.
bool CanWriteInto(const std::string& folder) {
  if (folder.empty()) return false;
  try {
    const platform::TempFile probe = platform::CreateTempFileBeside(JoinPath(folder, ".pchdupes-probe"));
    std::fclose(probe.file);
    platform::RemoveFile(probe.path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !platform::IsSeparator(folder.back())) folder += platform::kSeparator;
  return folder;
}

// The first line of a message, for the status line.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::string RunSummary(const TSearch& search) {
  const TSearchResult& result = search.Result();
  std::string summary = DoneStatus(result.Processed, result.ElapsedMs);
  if (!summary.empty() && summary.back() == '.') summary.pop_back();
  const std::size_t members = result.Groups.MemberCount();
  if (members == 0) {
    summary += ": no patch has a duplicate.";
  } else {
    summary += ": " + Plural(members, "patch has", "patches have") + " a duplicate, in " +
               Plural(result.Groups.GroupCount(), "group", "groups") + ".";
  }
  // Looked for only when asked: a run without it says what it always said.
  if (result.Similar.limit > 0)
    summary += " " + Plural(result.Similar.groups.size(), "similar group", "similar groups") +
               LargeSimilarGroupsText(search.PatchList(), result.Similar) + ".";
  if (!search.ErrorList().Empty()) {
    summary += " " + Plural(search.ErrorList().Count(), "file", "files") + " failed to load.";
  }
  if (!search.UnreadableFolders().Empty()) {
    summary += " " + UnreadableFoldersText(search.UnreadableFolders().Count()) + ".";
  }
  return summary;
}

std::string FoundSoFarText(const SearchProgress& progress) {
  std::string text = Plural(progress.patches, "patch", "patches") + " found so far";
  if (progress.errors > 0) text += ", " + Plural(progress.errors, "file", "files") + " failed to load";
  return text + ".";
}

std::string ReportPlaceText(const std::string& used, const std::string& programFolder) {
  if (used == programFolder) return "The reports are in " + used;
  return "The program's folder cannot be written: the reports are in " + used;
}

std::string SimilarLinesText(std::size_t lines) { return Plural(lines, "line", "lines"); }

std::string SimilarShareText(std::size_t percent) {
  return "Patches that differ in at most this many changed, added or removed lines, and in at most " +
         std::to_string(percent) + " % of the smaller patch's compared lines, so that short patches are not joined "
         "through unrelated ones";
}

std::string FolderOfChosenFile(std::string_view path) {
  std::size_t cut = path.size();
  while (cut > 0 && !platform::IsSeparator(path[cut - 1])) --cut;
  return std::string(path.substr(0, cut));
}

MainWindowModel::MainWindowModel(MainWindowView& view, PostToWindow post)
    : view_(view),
      post_(std::move(post)),
      alive_(std::make_shared<MainWindowModel*>(this)),
      startPath_(AppPath()),
      reportFolder_(AppPath()),
      fallbackFolder_(platform::UserDataFolder(kUserDataFolderName)),
      forwarder_(*this) {
  search_.SetObserver(&forwarder_);
}

MainWindowModel::~MainWindowModel() {
  Wait();
  search_.SetObserver(nullptr);
}

std::string MainWindowModel::BrowseChose(std::string_view chosenFile) {
  browseFolder_ = FolderOfChosenFile(chosenFile);
  return browseFolder_;
}

std::optional<std::string> MainWindowModel::DroppedRoot(const std::vector<std::string>& paths) const {
  if (running_ || paths.size() != 1 || !platform::IsDirectory(paths.front())) return std::nullopt;
  return paths.front();
}

void MainWindowModel::SetSimilarLines(std::size_t lines) {
  similarLines_.store(std::clamp<std::size_t>(lines, 1, kMaxSimilarLines));
}

void MainWindowModel::SetStatusHook(StatusHook hook) {
  std::lock_guard lock(hookMutex_);
  statusHook_ = std::move(hook);
}

std::string MainWindowModel::ChooseReportFolder() const {
  if (CanWriteInto(reportFolder_)) return reportFolder_;
  // An installed program's folder is usually not the user's to write.
  if (!fallbackFolder_.empty()) {
    try {
      platform::MakeDirectories(fallbackFolder_);
      if (CanWriteInto(fallbackFolder_)) return WithSeparator(fallbackFolder_);
    } catch (const std::exception&) {
      // Neither can be written.
    }
  }
  return reportFolder_;
}

bool MainWindowModel::Start() {
  if (running_) return false;
  if (Filter().Empty() && !view_.AskToGoAhead(std::string(kNoSectionQuestion))) return false;
  usedFolder_ = ChooseReportFolder();
  search_.SetFilter(Filter());
  search_.SetReportFolder(usedFolder_);
  hasResults_ = false;
  running_ = true;
  view_.ShowRunning(true);
  view_.ShowPair({}, {});
  try {
    // The box keeps what was typed; the reports and messages name the root
    // without "." parts, by its text alone as the command line does.
    thread_ = std::thread(
        [this, root = WithoutDotParts(startPath_), recursive = recursive_] { Work(root, recursive); });
  } catch (...) {
    running_ = false;
    view_.ShowRunning(false);
    throw;
  }
  return true;
}

void MainWindowModel::Wait() {
  if (thread_.joinable()) thread_.join();
}

void MainWindowModel::Work(const std::string& root, bool recursive) {
  std::exception_ptr failure;
  try {
    // Cleared first, so that no failure leaves the last run's lists behind.
    search_.Clear();
    // A root that is not there would only give empty reports in place of
    // the last ones; say so instead and leave them.
    if (!root.empty() && !platform::IsDirectory(root)) {
      throw std::runtime_error("The patch root directory \"" + root + "\" does not exist or is not a folder.");
    }
    search_.FindPatches(root, recursive);
    search_.CompareAll(fast_.load());
    if (similar_.load()) search_.FindSimilar(similarLines_.load());
  } catch (...) {
    failure = std::current_exception();
  }
  Post([failure](MainWindowModel& model) { model.Ended(failure); });
}

void MainWindowModel::Ended(std::exception_ptr failure) {
  Wait();
  running_ = false;
  const std::string message = FailureText(failure);
  const TSearchResult& result = search_.Result();
  hasResults_ = !failure && !result.Aborted &&
                (result.Groups.GroupCount() > 0 || !result.Similar.groups.empty() || !search_.ErrorList().Empty() ||
                 !search_.UnreadableFolders().Empty());
  view_.ShowRunning(false);
  if (!message.empty()) {
    // Nothing of an earlier run or of a step that has ended stays on show.
    view_.ShowStatus("Failed: " + FirstLine(message));
    view_.ShowPair({}, {});
    view_.ShowFailure(message);
  } else if (!failure) {
    view_.ShowStatus(RunSummary(search_));
    view_.ShowPair(ReportPlaceText(usedFolder_, reportFolder_), {});
  }
  // A stop leaves the lines as they were: the run says nothing more.
  view_.RunEnded();
}

void MainWindowModel::Post(std::function<void(MainWindowModel&)> action) {
  std::weak_ptr<MainWindowModel*> alive = alive_;
  post_([alive = std::move(alive), action = std::move(action)] {
    if (const auto model = alive.lock()) action(**model);
  });
}

void MainWindowModel::Forwarder::Status(std::string_view line) {
  model_.Post([text = std::string(line)](MainWindowModel& model) { model.view_.ShowStatus(text); });
  StatusHook hook;
  {
    std::lock_guard lock(model_.hookMutex_);
    hook = model_.statusHook_;
  }
  if (hook) hook(line);
}

void MainWindowModel::Forwarder::Pair(std::string_view first, std::string_view second) {
  model_.Post([a = std::string(first), b = std::string(second)](MainWindowModel& model) {
    model.view_.ShowPair(a, b);
  });
}

void MainWindowModel::Forwarder::Progress(const SearchProgress& progress) {
  const auto now = std::chrono::steady_clock::now();
  const bool finished = progress.phase == SearchPhase::Comparing && progress.done == progress.total;
  if (progress.phase == lastPhase_ && !finished && now - lastProgress_ < kProgressInterval) return;
  lastPhase_ = progress.phase;
  lastProgress_ = now;
  model_.Post([progress](MainWindowModel& model) {
    model.view_.ShowProgress(progress);
    // Finding is most of a long run, and the pair line has nothing to say
    // until the comparing starts.
    if (progress.phase == SearchPhase::Finding) model.view_.ShowPair(FoundSoFarText(progress), {});
  });
}

}  // namespace pchdupes::app
