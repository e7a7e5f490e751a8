// What the main window decides, without a window: the root folder, the
// options and the section choice, the run on a worker thread with its stop
// flag, the texts of the status lines, where the reports go, and the
// question before a run that compares no section. A window (Qt or Win32)
// holds one, passes it what the user does and shows what it is told through
// MainWindowView.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "search/search.h"
#include "base/search_observer.h"
#include "section_choice.h"

namespace pchdupes::app {

// Runs a closure later on the window's thread (a queued call in Qt, a posted
// message in Win32). The worker thread hands everything it reports through it.
using PostToWindow = std::function<void(std::function<void()>)>;

// What the window shows. Every call comes on the window's thread.
class MainWindowView {
public:
  virtual ~MainWindowView() = default;

  // The status line, the pair being compared (two empty texts clear it; the
  // first line also tells where the reports went when not to the program's
  // folder) and the progress of a run.
  virtual void ShowStatus(const std::string& line) = 0;
  virtual void ShowPair(const std::string& first, const std::string& second) = 0;
  virtual void ShowProgress(const SearchProgress& progress) = 0;
  // A run starts (true: "Do It !" and the sections disabled, the progress
  // shown) or has ended (false: all enabled again).
  virtual void ShowRunning(bool running) = 0;
  // A question before an action; true to go ahead.
  virtual bool AskToGoAhead(const std::string& question) = 0;
  // The message of a failure that ended a run (never the silent abort).
  virtual void ShowFailure(const std::string& message) = 0;
  // A run has ended and all it said is shown.
  virtual void RunEnded() {}
};

inline constexpr std::string_view kNoSectionQuestion =
    "No section is ticked, so every patch counts as a duplicate of every other one: in normal mode out.txt lists "
    "every patch under every other, which for a large collection is a huge file.\n\nRun all the same?";

// The lines "Similar within" offers at first.
inline constexpr std::size_t kDefaultSimilarLines = 2;

// An entry of the choice of lines beside "Similar within": "1 line",
// "2 lines", ...
std::string SimilarLinesText(std::size_t lines);

// What "Similar within" and its choice say when pointed at: the share of a
// patch's lines that a pair may differ in besides the lines, in percent.
std::string SimilarShareText(std::size_t percent);

// The per-user folder the reports go to when the program's own folder cannot
// be written.
inline constexpr std::string_view kUserDataFolderName = "pchdupes-gui";

// "Done, processed N patches in T ms: 3 patches have a duplicate, in 1
// group." then, when similar patches were looked for, " 2 similar
// groups." (with " (1 of more than 100 patches: PATH)" before the full stop
// when a group is that large), when some files failed to load, " N files failed to load.", and
// when some folders could not be read, " N folders could not be read."
std::string RunSummary(const TSearch& search);

// While patches are found: "120 patches found so far." and, when some
// failed, ", 2 files failed to load" before the full stop.
std::string FoundSoFarText(const SearchProgress& progress);

// The line under the summary that says where a run wrote its reports.
std::string ReportPlaceText(const std::string& used, const std::string& programFolder);

// The folder part of a path the open-file dialog returned, ending in a
// separator: what Browse makes the root.
std::string FolderOfChosenFile(std::string_view path);

class MainWindowModel {
public:
  MainWindowModel(MainWindowView& view, PostToWindow post);
  // Waits for a run in progress to end: closing the window without Exit
  // lets it finish.
  ~MainWindowModel();
  MainWindowModel(const MainWindowModel&) = delete;
  MainWindowModel& operator=(const MainWindowModel&) = delete;

  // The root of the next run, as the root field shows it.
  const std::string& StartPath() const { return startPath_; }
  void SetStartPath(std::string path) { startPath_ = std::move(path); }
  // Where Browse opens: the root at first, then the folder last chosen.
  std::string BrowseInitialFolder() const { return browseFolder_.empty() ? startPath_ : browseFolder_; }
  // What the dialog returned: the new root, which the window puts into the
  // root field.
  std::string BrowseChose(std::string_view chosenFile);
  // What a drop of `paths` onto the window makes the root, which the window
  // puts into the root field as if typed: a single folder, as given.
  // Nothing for a file, for several items (which of them would be meant?)
  // or while a run goes, so that a stray drop never changes the root under
  // the user's feet.
  std::optional<std::string> DroppedRoot(const std::vector<std::string>& paths) const;

  // The options: read when a run starts (recursive) and when its comparison
  // pass starts (fast), so they can change during a run.
  bool Recursive() const { return recursive_; }
  void SetRecursive(bool recursive) { recursive_ = recursive; }
  bool Fast() const { return fast_.load(); }
  void SetFast(bool fast) { fast_.store(fast); }
  // "Similar within" K lines: off at first, so that a run is exactly the
  // search of duplicates; read, like Fast, as the pass that uses it starts.
  // The lines, 1 to kMaxSimilarLines (others are held to that range), can
  // be chosen only while the box is on.
  bool Similar() const { return similar_.load(); }
  void SetSimilar(bool similar) { similar_.store(similar); }
  std::size_t SimilarLines() const { return similarLines_.load(); }
  void SetSimilarLines(std::size_t lines);
  bool SimilarLinesEnabled() const { return Similar(); }
  // The share of "Similar within": kDefaultSimilarShare, as the command line
  // takes it unless told otherwise.
  std::size_t SimilarShare() const { return search_.SimilarShare(); }

  const SectionChoice& Sections() const { return sections_; }
  TSectionSet Filter() const { return sections_.Filter(); }
  void SetSectionChecked(int slot, bool checked) { sections_.SetChecked(slot, checked); }
  // "All" or "None": the slots whose boxes the window must now set.
  std::vector<int> SetColumn(int column, bool checked) { return sections_.SetColumn(column, checked); }

  // Where a run writes its reports: the first choice (AppPath unless set)
  // when a file can be made in it, else the fallback (the per-user data
  // folder unless set), made when needed, else the first choice, on which
  // the run then fails and says why.
  const std::string& ReportFolder() const { return reportFolder_; }
  void SetReportFolder(std::string folder) { reportFolder_ = std::move(folder); }
  const std::string& FallbackReportFolder() const { return fallbackFolder_; }
  void SetFallbackReportFolder(std::string folder) { fallbackFolder_ = std::move(folder); }
  // Where the last run wrote, or tried to write, its reports.
  const std::string& UsedReportFolder() const { return usedFolder_; }

  // "Do It !": asks first when no section is ticked, then starts a run over
  // StartPath(). False when no run started (one is going, or the user said
  // no).
  bool Start();
  bool Running() const { return running_; }
  // Exit: the stop request. A run in progress ends at its next check, with
  // the ABORTED line in out.txt.
  void Stop() { search_.Abort(); }
  // Blocks until the worker thread, if any, has ended.
  void Wait();

  // Whether the last run found something to show in a results window:
  // duplicates, similar patches, files that failed to load or folders that
  // could not be read.
  bool HasResults() const { return hasResults_; }
  // Not to be read while Running(): the run owns it then.
  const TSearch& Search() const { return search_; }
  TSearch& Search() { return search_; }

  // Called on the worker thread after each status line has been posted, so
  // a test can hold the run at a known point.
  using StatusHook = std::function<void(std::string_view line)>;
  void SetStatusHook(StatusHook hook);

private:
  // Posts what the search reports, made on the worker thread, to the window.
  class Forwarder : public SearchObserver {
  public:
    explicit Forwarder(MainWindowModel& model) : model_(model) {}
    void Status(std::string_view line) override;
    void Pair(std::string_view first, std::string_view second) override;
    void Progress(const SearchProgress& progress) override;

  private:
    MainWindowModel& model_;
    std::chrono::steady_clock::time_point lastProgress_{};
    SearchPhase lastPhase_ = SearchPhase::Finding;
  };

  std::string ChooseReportFolder() const;
  void Work(const std::string& root, bool recursive);
  void Ended(std::exception_ptr failure);
  // Runs `action` on the window's thread unless this model is gone by then.
  void Post(std::function<void(MainWindowModel&)> action);

  MainWindowView& view_;
  PostToWindow post_;
  // Posted calls hold it weakly: one that arrives after the model is gone
  // does nothing.
  std::shared_ptr<MainWindowModel*> alive_;

  std::string startPath_;
  std::string browseFolder_;
  bool recursive_ = true;
  std::atomic<bool> fast_{false};
  std::atomic<bool> similar_{false};
  std::atomic<std::size_t> similarLines_{kDefaultSimilarLines};
  SectionChoice sections_;
  std::string reportFolder_;
  std::string fallbackFolder_;
  std::string usedFolder_;
  bool hasResults_ = false;

  TSearch search_;
  Forwarder forwarder_;
  std::thread thread_;
  bool running_ = false;
  std::mutex hookMutex_;
  StatusHook statusHook_;
};

}  // namespace pchdupes::app
