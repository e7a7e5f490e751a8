// The main window's decisions with no window at all: a view that records
// what it is told and a queue that stands for the window's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "post_queue.h"
#include "main_window_model.h"
#include "window_fit.h"
#include "platform/files.h"
#include "platform/process.h"
#include "report/report.h"
#include "test_tree.h"

using namespace pchdupes;
using namespace pchdupes::app;
using pchdupes::testing::PatchText;
using pchdupes::testing::ReadLines;
using pchdupes::testing::TempDir;

namespace {

constexpr char kSep = pchdupes::platform::kSeparator;

using pchdupes::testing::PostQueue;

// Stands in for the window: each call is only recorded, and AskToGoAhead answers with goAhead,
// which is false unless a test sets it, so any question is declined by default.
struct RecordingView : MainWindowView {
  std::vector<std::string> statuses;
  std::string first, second;
  // Keeps every first line ever shown, not just the last, so a test can still see the lines shown
  // while finding after the final pair line has replaced them.
  std::vector<std::string> firstLines;
  bool running = false;
  // Counts RunEnded calls; RunToTheEnd waits for this number to grow, which works for several runs
  // in one test.
  int ended = 0;
  int progressShown = 0;
  std::vector<std::string> questions;
  bool goAhead = false;
  std::vector<std::string> failures;

  void ShowStatus(const std::string& line) override { statuses.push_back(line); }
  void ShowPair(const std::string& a, const std::string& b) override {
    first = a;
    second = b;
    firstLines.push_back(a);
  }
  void ShowProgress(const SearchProgress&) override { ++progressShown; }
  void ShowRunning(bool now) override { running = now; }
  bool AskToGoAhead(const std::string& question) override {
    questions.push_back(question);
    return goAhead;
  }
  void ShowFailure(const std::string& message) override { failures.push_back(message); }
  // Called even when a run fails, as the failure cases show, so every accepted Start ends here
  // once.
  void RunEnded() override { ++ended; }
};

// The two texts differ only in their first part, so two files of kTwin form one duplicate group
// and a kOther file stays apart from them.
const std::string kTwin = PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");
const std::string kOther = PatchText("2 17 1 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 0 12 0 \n");

// Each test gets three fresh folders: the tree that is searched, the reports folder standing for
// the program's folder, and the one under which the fallback lies.
class MainWindowModelTest : public ::testing::Test {
protected:
  TempDir tree, reports, fallback;
  PostQueue queue;
  RecordingView view;
  // Declared after view and queue, so it is built after them and destroyed before them; it is a
  // pointer so a test can destroy it while posts are still queued.
  std::unique_ptr<MainWindowModel> model = std::make_unique<MainWindowModel>(view, queue.Poster());

  void SetUp() override {
    model->SetReportFolder(reports.str());
    model->SetFallbackReportFolder(fallback / "data");
    model->SetStartPath(tree.str());
  }
  // Start must accept the run; the queue's tasks then run on the test thread, which plays the
  // window's thread, until RunEnded arrives, after which running must be off both in the view and
  // in the model.
  void RunToTheEnd() {
    const int before = view.ended;
    ASSERT_TRUE(model->Start());
    EXPECT_TRUE(view.running);
    queue.RunUntil([&] { return view.ended > before; });
    EXPECT_FALSE(view.running);
    EXPECT_FALSE(model->Running());
  }
};

TEST_F(MainWindowModelTest, BoxesStartAsTheWindowShowsThemAndColumnsChangeOnlyTheirOwn) {
  TSectionSet starting;
  // The filter a new model starts with: slots 6 to 11.
  for (int slot : {6, 7, 8, 9, 10, 11}) starting.Include(slot);
  EXPECT_EQ(model->Filter(), starting);
  EXPECT_EQ(model->StartPath(), tree.str());

  // None in the Poly column clears its three ticked boxes, in layout order.
  EXPECT_EQ(model->SetColumn(kPolyColumn, false), (std::vector<int>{6, 8, 10}));
  // A second None finds nothing ticked in that column, so it reports no change.
  EXPECT_EQ(model->SetColumn(kPolyColumn, false), std::vector<int>{});
  // Ticking the Poly column shows its slots are the even ones from 6 to 14; 6, 8 and 10 come back
  // although they were cleared just before, because the call lists every box it ticks.
  EXPECT_EQ(model->SetColumn(kPolyColumn, true), (std::vector<int>{6, 8, 10, 12, 14}));
  model->SetSectionChecked(5, true);
  model->SetSectionChecked(7, false);
  // Slots below 0 or at kSlotCount and above are ignored, as the bit check below shows.
  model->SetSectionChecked(-1, true);
  model->SetSectionChecked(kSlotCount, true);
  EXPECT_EQ(model->SetColumn(kCommonColumn, true), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(model->SetColumn(kMonoColumn, false), (std::vector<int>{9, 11}));
  // Trace: after Poly on, slots 6 to 12 and 14 are set; 5 is added and 7 cleared; Common adds 0 to
  // 4; Mono off clears 9 and 11. That leaves 0 to 6 (0111'1111) and 8, 10, 12, 14 (0101'0101 in
  // the high byte).
  EXPECT_EQ(model->Filter().Bits(), 0b0101'0101'0111'1111);

  // Every slot has one box, and every box name leads back to its slot.
  TSectionSet all;
  // Each box must claim a slot no other box has, and SlotOfBox must map its name back to that
  // slot.
  for (const SectionBox& box : kSectionBoxes) {
    EXPECT_FALSE(all.Contains(box.slot)) << box.name;
    all.Include(box.slot);
    EXPECT_EQ(SlotOfBox(box.name), box.slot);
  }
  // Together the boxes cover all 16 slots.
  EXPECT_EQ(all.Bits(), 0xFFFF);
  // A name that is not a box gives -1.
  EXPECT_EQ(SlotOfBox("CheckBoxFast"), -1);
}

TEST_F(MainWindowModelTest, RunWritesTheReportsAndTheStatusKeepsTheDuplicateCount) {
  const std::string a = tree.Write("a.pch", kTwin);
  const std::string b = tree.Write("bank/b.pch", kTwin);
  // a and b are twins, b in a sub folder; c stands alone, so three patches give one group of two.
  const std::string c = tree.Write("c.pch", kOther);
  RunToTheEnd();

  EXPECT_TRUE(view.failures.empty());
  ASSERT_GE(view.statuses.size(), 3u);
  EXPECT_EQ(view.statuses[0], kFindingStatus);
  EXPECT_EQ(view.statuses[1], kComparingStatus);
  const std::string& done = view.statuses.back();
  // rfind with position 0 is a prefix test: the time in the middle varies, so only the start and
  // the end are compared.
  EXPECT_EQ(done.rfind("Done, processed 3 patches in ", 0), 0u) << done;
  EXPECT_TRUE(done.ends_with(" ms: 2 patches have a duplicate, in 1 group.")) << done;
  // While finding, the pair line counts what was found; at the end it says
  // where the reports went.
  EXPECT_TRUE(std::any_of(view.firstLines.begin(), view.firstLines.end(),
                          [](const std::string& line) { return line.ends_with(" found so far."); }));
  EXPECT_EQ(view.first, "The reports are in " + reports.str());
  EXPECT_GT(view.progressShown, 0);
  EXPECT_TRUE(model->HasResults());
  EXPECT_EQ(model->UsedReportFolder(), reports.str());
  // dump.txt lists every patch found, the one in the sub folder included.
  EXPECT_EQ(ReadLines(reports / "dump.txt"), (std::vector<std::string>{a, b, c}));

  // Not recursive, and nothing alike: no duplicate, nothing to show.
  model->SetRecursive(false);
  std::filesystem::remove(tree.path() / "a.pch");
  RunToTheEnd();
  EXPECT_TRUE(view.statuses.back().ends_with(" ms: no patch has a duplicate.")) << view.statuses.back();
  EXPECT_FALSE(model->HasResults());
  EXPECT_EQ(ReadLines(reports / "dump.txt"), std::vector<std::string>{c});

  // Files that fail to load are counted in the summary, after the groups.
  tree.Write("broken.pch", "[Header]\nInfo=x\n");
  RunToTheEnd();
  EXPECT_TRUE(view.statuses.back().ends_with(" ms: no patch has a duplicate. 1 file failed to load.")) << view.statuses.back();
  EXPECT_TRUE(model->HasResults());
}

TEST(FoundSoFarText, CountsPatchesAndFailures) {
  const struct {
    const char* name;
    std::size_t patches, errors;
    const char* text;
  } cases[] = {
      {"none yet", 0, 0, "0 patches found so far."},
      {"one", 1, 0, "1 patch found so far."},
      {"some failed", 120, 1, "120 patches found so far, 1 file failed to load."},
      {"many failed", 2, 3, "2 patches found so far, 3 files failed to load."},
  };
  for (const auto& c : cases) {
    SearchProgress progress;
    progress.patches = c.patches;
    progress.errors = c.errors;
    EXPECT_EQ(FoundSoFarText(progress), c.text) << c.name;
  }
}

TEST_F(MainWindowModelTest, SimilarWithinIsOffAtFirstAndWhenOnFindsTheVariants) {
  EXPECT_FALSE(model->Similar());
  EXPECT_FALSE(model->SimilarLinesEnabled());
  EXPECT_EQ(model->SimilarLines(), 2u);
  // SetSimilarLines keeps the value between 1 and 10: 0 becomes 1 and 11 becomes 10.
  for (const auto& [asked, held] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 1}, {10, 10}, {11, 10}, {3, 3}}) {
    model->SetSimilarLines(asked);
    EXPECT_EQ(model->SimilarLines(), held) << asked;
  }
  EXPECT_EQ(SimilarLinesText(1), "1 line");
  EXPECT_EQ(SimilarLinesText(10), "10 lines");

  // No duplicates, only a variant: still something for the results window.
  tree.Write("a.pch", kTwin);
  tree.Write("c.pch", kOther);
  model->SetSimilar(true);
  // The line count can be set only while Similar is on.
  EXPECT_TRUE(model->SimilarLinesEnabled());
  // At one line kTwin and kOther count as similar, giving the single pair checked below.
  model->SetSimilarLines(1);
  RunToTheEnd();
  EXPECT_TRUE(view.failures.empty());
  EXPECT_TRUE(view.statuses.back().ends_with(" ms: no patch has a duplicate. 1 similar group.")) << view.statuses.back();
  EXPECT_TRUE(model->HasResults());
  EXPECT_EQ(model->Search().Result().Similar.pairs.size(), 1u);
  EXPECT_FALSE(ReadLines(reports / "similar.txt").empty());

  // Off: the summary of old, and no similar.txt beside the new reports.
  model->SetSimilar(false);
  RunToTheEnd();
  EXPECT_TRUE(view.statuses.back().ends_with(" ms: no patch has a duplicate.")) << view.statuses.back();
  EXPECT_FALSE(model->HasResults());
  EXPECT_FALSE(std::filesystem::exists(reports.path() / "similar.txt"));
}

TEST_F(MainWindowModelTest, TheSummaryNamesASimilarGroupOfMoreThanAHundredPatches) {
  // A sound and 101 versions, each a module away from it; and a pair of
  // two, which is not named.
  std::string modules;
  // Ten module lines "1 1" to "10 1"; each version below changes exactly one of them.
  for (int line = 1; line <= 10; ++line) modules += std::to_string(line) + " 1 \n";
  const std::string base = tree.Write("base.pch", PatchText(modules, "0 1 \n", "1 3 4 64 \n"));
  for (int version = 1; version <= 101; ++version) {
    std::string changed = modules;
    // Replaces the first digit of line version % 10 + 1 with "99" and the version: for version 12,
    // line "3 1" becomes "9912 1". All 101 versions stay one module away from base, so base and
    // the versions form one group of 102.
    changed.replace(changed.find(std::to_string(version % 10 + 1) + " 1 \n"), 1, "99" + std::to_string(version));
    tree.Write("v" + std::to_string(version) + ".pch", PatchText(changed, "0 1 \n", "1 3 4 64 \n"));
  }
  // The two pad files differ only in their last part and make the second, small group.
  tree.Write("pad.pch", PatchText("7 7 \n8 8 \n9 9 \n", "0 1 \n", "5 5 5 \n"));
  tree.Write("pad soft.pch", PatchText("7 7 \n8 8 \n9 9 \n", "0 1 \n", "5 5 4 \n"));
  // The default share, as text, allows a quarter of the smaller patch's compared lines to differ.
  EXPECT_NE(SimilarShareText(model->SimilarShare()).find("at most 25 % of the smaller patch's compared lines"),
            std::string::npos);
  model->SetSimilar(true);
  model->SetSimilarLines(1);
  RunToTheEnd();
  ASSERT_TRUE(view.failures.empty());
  const std::vector<SimilarGroup>& groups = model->Search().Result().Similar.groups;
  ASSERT_EQ(groups.size(), 2u);
  // The summary names the group of more than 100 by its first member's path, which must be base.
  const std::string first = model->Search().PatchList()[groups[0].members.front().position].Path();
  EXPECT_TRUE(view.statuses.back().ends_with(" 2 similar groups (1 of more than 100 patches: " + first + ").")
  ) << view.statuses.back();
  EXPECT_EQ(first, base);
}

TEST_F(MainWindowModelTest, NoSectionTickedAsksAndANoStartsNothing) {
  tree.Write("a.pch", kTwin);
  // Unticking all three columns leaves no section ticked.
  for (int column : {kCommonColumn, kPolyColumn, kMonoColumn}) model->SetColumn(column, false);
  // The view declines the question, so Start refuses and nothing is written.
  EXPECT_FALSE(model->Start());
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0].rfind("No section is ticked", 0), 0u);
  EXPECT_FALSE(model->Running());
  EXPECT_FALSE(std::filesystem::exists(reports.path() / "dump.txt"));

  // Now the view agrees: the question is asked a second time and the run goes ahead.
  view.goAhead = true;
  RunToTheEnd();
  EXPECT_EQ(view.questions.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(reports.path() / "dump.txt"));
}

TEST_F(MainWindowModelTest, FailuresAreShownWithTheirReasonAndTheStatusSaysFailed) {
  struct Case {
    std::string root;
    std::string message;
  };
  const std::string missing = tree / "gone";
  // The three roots: none, a missing folder, and the same missing folder typed with "." parts and
  // doubled separators; the third message names the path in its plain form.
  for (const Case& c : {Case{"", "No patch root directory given: type a folder or pick one with Browse."},
                        Case{missing, "The patch root directory \"" + missing +
                                          "\" does not exist or is not a folder."},
                        Case{tree.str() + kSep + "." + kSep + kSep + "gone", "The patch root directory \"" + missing +
                                          "\" does not exist or is not a folder."}}) {
    view.failures.clear();
    model->SetStartPath(c.root);
    // A bad root still starts a run, which ends through RunEnded with the reason shown once,
    // repeated in the status after "Failed: ", and the pair line cleared.
    RunToTheEnd();
    EXPECT_EQ(view.failures, std::vector<std::string>{c.message});
    EXPECT_EQ(view.statuses.back(), "Failed: " + c.message);
    EXPECT_EQ(view.first, "");
    EXPECT_FALSE(model->HasResults());
    EXPECT_FALSE(std::filesystem::exists(reports.path() / "dump.txt"));
  }
}

// The box keeps what was typed; the reports name the root without its "."
// parts and doubled separators.
TEST_F(MainWindowModelTest, ARootWithDotPartsIsNamedWithoutThem) {
  const std::string b = tree.Write("bank/b.pch", kTwin);
  const std::string c = tree.Write("bank/c.pch", kTwin);
  // Typed as tree, ".", an empty part, "bank", "."; the search still finds the two files in bank.
  const std::string typed = tree.str() + kSep + "." + kSep + kSep + "bank" + kSep + ".";
  model->SetStartPath(typed);
  RunToTheEnd();
  EXPECT_TRUE(view.failures.empty());
  EXPECT_EQ(ReadLines(reports / "dump.txt"), (std::vector<std::string>{b, c}));
  EXPECT_EQ(model->StartPath(), typed);
}

TEST_F(MainWindowModelTest, UnwritableProgramFolderSendsTheReportsToTheDataFolder) {
  tree.Write("a.pch", kTwin);
  // A folder under a file cannot be written, also for a test run as root.
  const std::string aFile = reports.Write("a file", "x");
  // Points the program's folder under a file, so it cannot be made.
  model->SetReportFolder(aFile + "/program/");
  RunToTheEnd();
  // The used folder is the fallback with a separator appended, and the pair line says why it was
  // chosen.
  const std::string data = (fallback / "data") + platform::kSeparator;
  EXPECT_TRUE(view.failures.empty());
  EXPECT_EQ(model->UsedReportFolder(), data);
  EXPECT_EQ(view.first, "The program's folder cannot be written: the reports are in " + data);
  EXPECT_EQ(ReadLines(data + "dump.txt").size(), 1u);

  // Neither can be written: the run fails on the first choice.
  model->SetFallbackReportFolder(aFile + "/data");
  // The failure names the path under aFile, from the first choice, not the fallback.
  RunToTheEnd();
  ASSERT_EQ(view.failures.size(), 1u);
  EXPECT_NE(view.failures[0].find(aFile), std::string::npos) << view.failures[0];
  EXPECT_EQ(view.statuses.back().rfind("Failed: Cannot write ", 0), 0u) << view.statuses.back();
}

TEST_F(MainWindowModelTest, StopDuringThePassEndsOutTxtWithTheAbortedLine) {
  for (int i = 0; i < 3; ++i) tree.Write("p" + std::to_string(i) + ".pch", kTwin);
  std::mutex mutex;
  std::condition_variable changed;
  bool inThePass = false, stopped = false;
  // Blocks the run's own thread as it reports the comparing status until the test has called Stop,
  // so the stop lands during the pass; it cannot run on the test thread, which waits below without
  // running the queue.
  model->SetStatusHook([&](std::string_view line) {
    if (line != kComparingStatus) return;
    std::unique_lock lock(mutex);
    inThePass = true;
    changed.notify_all();
    changed.wait(lock, [&] { return stopped; });
  });
  ASSERT_TRUE(model->Start());
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inThePass; });
  }
  EXPECT_TRUE(model->Running());
  // A second Start is refused while a run goes on.
  EXPECT_FALSE(model->Start());
  model->Stop();
  {
    std::lock_guard lock(mutex);
    stopped = true;
  }
  changed.notify_all();
  queue.RunUntil([&] { return view.ended == 1; });

  const std::vector<std::string> out = ReadLines(reports / "out.txt");
  ASSERT_FALSE(out.empty());
  // A stopped pass ends out.txt with kAbortedLine.
  EXPECT_EQ(out.back(), kAbortedLine);
  // The stop is silent, and the status line says no more.
  EXPECT_TRUE(view.failures.empty());
  EXPECT_EQ(view.statuses.back(), kComparingStatus);
  EXPECT_FALSE(model->HasResults());
}

TEST_F(MainWindowModelTest, ModelGoneBeforeItsPostsRunIgnoresThem) {
  tree.Write("a.pch", kTwin);
  ASSERT_TRUE(model->Start());
  // Closing without Exit lets the run finish; what it posted then finds no
  // model and does nothing.
  model.reset();
  // Runs what the finished run posted, with no model left to receive it.
  queue.RunUntil([] { return true; });
  // No RunEnded reached the view, yet out.txt below shows the run went on to write its report.
  EXPECT_EQ(view.ended, 0);
  EXPECT_TRUE(std::filesystem::exists(reports.path() / "out.txt"));
}

// Only a single folder is taken: for a file or several items no root is
// plainly meant, and a path that is not there is no root at all.
TEST_F(MainWindowModelTest, ADropSetsTheRootOnlyForASingleFolder) {
  const std::string folder = tree / "patches";
  std::filesystem::create_directories(folder);
  const std::string file = tree.Write("patches/a.pch", kTwin);
  const std::string other = tree / "other";
  std::filesystem::create_directories(other);
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::optional<std::string> root;
  };
  const Case cases[] = {
      {"a folder", {folder}, folder},
      {"a folder ending in a separator", {folder + kSep}, folder + kSep},
      {"a file", {file}, std::nullopt},
      {"two folders", {folder, other}, std::nullopt},
      {"a folder and a file", {folder, file}, std::nullopt},
      {"nothing", {}, std::nullopt},
      {"a folder not there", {tree / "gone"}, std::nullopt},
      {"an empty path", {""}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(model->DroppedRoot(c.paths), c.root) << c.what;
  // Deciding is all it does: the window sets the field, which sets the root.
  EXPECT_EQ(model->StartPath(), tree.str());
}

TEST_F(MainWindowModelTest, ADropWhileARunGoesIsRefused) {
  tree.Write("a.pch", kTwin);
  ASSERT_TRUE(model->Start());
  // While a run goes on a drop is refused; the same drop is accepted once the run has ended.
  EXPECT_EQ(model->DroppedRoot({tree.str()}), std::nullopt);
  queue.RunUntil([&] { return view.ended == 1; });
  EXPECT_EQ(model->DroppedRoot({tree.str()}), tree.str());
}

// A window is placed inside the monitor's work area, here that of a full HD
// screen with a task bar (1920 x 1040 from 0, 0).
TEST(FitIntoAreaTest, TheWindowEndsInsideTheWorkArea) {
  const ScreenRect area{0, 0, 1920, 1040};
  struct Case {
    const char* what;
    ScreenRect window;
    int minWidth, minHeight;
    ScreenRect fitted;
  };
  const Case cases[] = {
      {"fits: its place is kept", {34, 234, 1288, 700}, 1288, 700, {34, 234, 1288, 700}},
      {"fits exactly", {0, 0, 1920, 1040}, 1920, 1040, {0, 0, 1920, 1040}},
      {"the main window at 200%: bottom past, moved up", {34, 234, 1288, 826}, 1288, 826, {34, 214, 1288, 826}},
      {"right past: moved left", {1000, 100, 1288, 826}, 1288, 826, {632, 100, 1288, 826}},
      {"left and top before the area: moved in", {-50, -20, 600, 400}, 600, 400, {0, 0, 600, 400}},
      {"larger and can shrink: to the area", {100, 100, 2400, 1200}, 800, 600, {0, 0, 1920, 1040}},
      {"shrinks only as far as it needs", {100, 100, 2400, 1200}, 2000, 1100, {0, 0, 2000, 1100}},
      {"larger than the area: its top-left", {300, 200, 2200, 1300}, 2200, 1300, {0, 0, 2200, 1300}},
  };
  for (const Case& c : cases) {
    const ScreenRect got = FitIntoArea(c.window, c.minWidth, c.minHeight, area);
    EXPECT_EQ(got, c.fitted) << c.what << ": " << got.left << ", " << got.top << ", " << got.width << " x "
                             << got.height;
  }
  // A second monitor's work area, not at 0, 0.
  EXPECT_EQ(FitIntoArea({1900, 900, 800, 600}, 800, 600, {1920, 0, 1280, 984}), (ScreenRect{1920, 384, 800, 600}));
}

TEST(BrowseTest, TheChosenFilesFolderBecomesTheRoot) {
  PostQueue queue;
  RecordingView view;
  MainWindowModel model(view, queue.Poster());
  model.SetStartPath("start");
  // Until a file is chosen, the dialog opens in the start path.
  EXPECT_EQ(model.BrowseInitialFolder(), "start");
  const std::string sep(1, platform::kSeparator);
  // The chosen file's folder, with its separator, is returned and becomes the next dialog's start.
  EXPECT_EQ(model.BrowseChose("x" + sep + "patches" + sep + "Just select a map, no file"),
            "x" + sep + "patches" + sep);
  EXPECT_EQ(model.BrowseInitialFolder(), "x" + sep + "patches" + sep);
  EXPECT_EQ(FolderOfChosenFile("/a/b.pch"), "/a/");
}

}  // namespace

namespace {

// Where the reports go when the program's folder cannot be written, unless
// a window says otherwise.
TEST(UserDataFolderTest, FallbackIsThePerUserDataFolder) {
  PostQueue queue;
  RecordingView view;
  const MainWindowModel model(view, queue.Poster());
  // The model's default fallback is the per-user data folder under this name.
  EXPECT_EQ(model.FallbackReportFolder(), platform::UserDataFolder("pchdupes-gui"));
#ifdef _WIN32
  // %LOCALAPPDATA%\pchdupes-gui
  const std::string folder = platform::UserDataFolder("pchdupes-gui");
  EXPECT_TRUE(platform::IsAbsolutePath(folder)) << folder;
  EXPECT_TRUE(folder.ends_with("\\pchdupes-gui")) << folder;
#else
  // Saves a variable on construction and restores it on destruction, unsetting it if it was not
  // set, so the test leaves HOME and XDG_DATA_HOME as it found them.
  struct Variable {
    const char* name;
    std::optional<std::string> old;
    explicit Variable(const char* n) : name(n) {
      if (const char* value = std::getenv(n)) old = value;
    }
    ~Variable() {
      if (old) {
        ::setenv(name, old->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  } data("XDG_DATA_HOME"), home("HOME");
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_DATA_HOME", "/data/", 1);
  // An absolute XDG_DATA_HOME is used, its trailing slash not doubled.
  EXPECT_EQ(platform::UserDataFolder("pchdupes-gui"), "/data/pchdupes-gui");
  // A relative one is to be ignored.
  ::setenv("XDG_DATA_HOME", "data", 1);
  // A relative XDG_DATA_HOME is passed over for HOME's .local/share.
  EXPECT_EQ(platform::UserDataFolder("pchdupes-gui"), "/home/someone/.local/share/pchdupes-gui");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::UserDataFolder("pchdupes-gui"), "/home/someone/.local/share/pchdupes-gui");
  ::unsetenv("HOME");
  // With neither variable set there is no folder, and the result is empty.
  EXPECT_EQ(platform::UserDataFolder("pchdupes-gui"), "");
#endif
}

}  // namespace
