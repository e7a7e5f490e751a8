// "Import a pack ..." with no window: a fake view answers its question and
// records what it shows, and the window's thread is the test's, which runs
// what the worker posts. Over a small library and a zip pack made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "import_workflow.h"
#include "platform/files.h"
#include "fake_import_steps.h"
#include "post_queue.h"
#include "stored_zip.h"
#include "test_tree.h"
#include "worker_gate.h"

using namespace pchdupes;
using namespace pchdupes::app;
using pchdupes::testing::FakeCore;
using pchdupes::testing::Gate;
using pchdupes::testing::PatchText;
using pchdupes::testing::PostQueue;
using pchdupes::testing::StoredZip;
using pchdupes::testing::TempDir;

namespace {

// The system's path separator; expected texts join paths with it, so the same assertions hold
// whether it is '/' or '\\'.
constexpr char kSep = platform::kSeparator;

// Sounds of their own, more than two lines apart; kNearOne is kOne with
// one line of its parameters changed.
std::string Sound(std::string_view parameters) { return PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", parameters); }
const std::string kOne = Sound("1 3 4 64 0 12 0 \n1 3 5 1 \n");
const std::string kTwo = Sound("1 3 4 20 9 12 0 \n1 3 5 7 \n");
// Built straight from PatchText with first two arguments of its own rather than through Sound, so
// it shares no header lines with kOne or kTwo.
const std::string kThree = PatchText("3 9 9 0 \n", "0 5 0 0 2 0 1 \n", "1 3 4 1 1 12 0 \n1 3 5 9 \n");
// Only the final parameter line differs from kOne, which is why both the fake triage and the
// core's own steps treat it as a variant one line away, inside the distance of 2 that Begin is
// given.
const std::string kNearOne = Sound("1 3 4 64 0 12 0 \n1 3 5 8 \n");
// A header of another editor's, which the reader refuses.
const std::string kNotAPatch = "[Header]\r\nInfo=from another editor\r\n[/Header]\r\n";

// Sets all sixteen low bits; the first test expects ComparisonLine to count 16 sections from this
// set, and a later Begin with 0x00FF to count 8.
TSectionSet AllSections() { return TSectionSet(0xFFFF); }


// Stands in for the window: each callback records its latest argument or counts its calls, and
// AskToGoAhead logs "caption: text" and answers with goAhead, so a test can turn a copy down by
// clearing goAhead first.
class FakeView : public ImportWorkflowView {
public:
  void ShowStatus(const std::string& line) override { status = line; }
  void ShowRunning(bool on) override { running = on; }
  // Progress is dropped; no test here looks at it.
  void ShowProgress(std::uint64_t, std::uint64_t) override {}
  void ListChanged() override { ++listChanged; }
  void FieldsChanged() override { ++fieldsChanged; }
  // Keeps only the latest problem report, so an empty problems means no report was shown at all.
  void ShowProblems(const ActionEnd& end) override { problems = end; }
  bool AskToGoAhead(const std::string& caption, const std::string& text) override {
    asked.push_back(caption + ": " + text);
    return goAhead;
  }

  // True by default, so a Copy goes ahead unless a test says no.
  bool goAhead = true;
  std::string status;
  bool running = false;
  int listChanged = 0, fieldsChanged = 0;
  std::optional<ActionEnd> problems;
  std::vector<std::string> asked;
};

// Builds one triage entry for the fake core: named is the library patch, or the earlier pack
// patch, that it matches, and bytes is the content it carries; both stay empty for classes that
// match nothing.
TPackPatch PackPatch(std::string path, PackClass kind, std::string named = "", std::string bytes = "") {
  TPackPatch patch;
  patch.packPath = std::move(path);
  patch.kind = kind;
  patch.named = std::move(named);
  patch.bytes = std::move(bytes);
  return patch;
}

// A library of two sounds, a pack "Bank.zip" beside it, and a triage of it
// with one patch of each class.
struct Import {
  // Holds the library and the pack side by side; journals is a separate folder so the copy's
  // journal path can be checked on its own.
  TempDir dir;
  TempDir journals;
  std::string library;
  std::string one;
  std::string pack;
  FakeView view;
  PostQueue queue;
  FakeCore core;
  // Optional so a test can destroy the workflow while its posts are still queued; declared last,
  // so it is destroyed before the view and queue it uses.
  std::optional<ImportWorkflow> workflow;

  // Only three patches are in the zip, while the fake triage lists six, one of each class; the
  // rows come from that triage.
  Import() {
    library = dir / "Library";
    // Kept one folder down, so the name a row shows for it carries a separator.
    one = dir.Write("Library/Lead/one.pch", kOne);
    dir.Write("Library/two.pch", kTwo);
    pack = dir.Write("Bank.zip", StoredZip({{"fresh.pch", kThree}, {"sub/same.pch", kOne}, {"near.pch", kNearOne}}));
    // identical makes the row's detail read "identical".
    TPackPatch same = PackPatch("sub/same.pch", PackClass::Have, one);
    same.identical = true;
    // A distance of 1 becomes the detail "1 line apart".
    TPackPatch nearby = PackPatch("near.pch", PackClass::Variant, one, kNearOne);
    nearby.distance = 1;
    TPackPatch broken = PackPatch("broken.pch", PackClass::Failed);
    broken.reason = "no patch header";
    TPackPatch outside = PackPatch("../outside.pch", PackClass::Unsafe);
    outside.reason = "a \"..\" in its name";
    // Marks the pack as a zip; the comparison pane then names a pack patch as the archive path
    // joined to its entry name.
    core.triage.packIsArchive = true;
    // Becomes Folder() until the user types a folder of their own.
    core.triage.folder = "Bank";
    core.triage.patches = {PackPatch("fresh.pch", PackClass::New, "", kThree), same, nearby,
                           PackPatch("again.pch", PackClass::Repeat, "fresh.pch", kThree), broken, outside};
    // Posts from the worker go into the queue, which runs only when the test drains it, so the
    // test's thread acts as the window's thread.
    workflow.emplace(view, queue.Poster());
    // Swaps the core for the fake; the last test leaves this out and runs the core's own steps.
    workflow->SetSteps(core.Steps());
    workflow->SetJournalFolder(journals / "journals");
    // The final 2 is the variant distance that ComparisonLine reports as "variants within 2
    // lines".
    workflow->Begin(ImportStart{pack, library, AllSections(), 2});
  }
  void RunToTheEnd() {
    // Drains posts until the workflow stops running, so the action's results have reached the view
    // when it returns.
    queue.RunUntil([this] { return !workflow->Running(); });
  }
  // Starts a check and drains the queue, so the rows are complete on return.
  void Check() {
    workflow->Check();
    RunToTheEnd();
  }
  // Linear search by pack path; nullopt when no row has it, so callers can assert on a missing
  // row.
  std::optional<std::size_t> RowOf(const std::string& path) const {
    for (std::size_t row = 0; row < workflow->RowCount(); ++row)
      if (workflow->Row(row).path == path) return row;
    return std::nullopt;
  }
  // Every regular file under the library, walked recursively and sorted, so lists taken before and
  // after a copy compare equal whatever order the walk visits them in.
  std::vector<std::string> LibraryFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pchdupes::testing::NativePath(library)))
      if (entry.is_regular_file()) files.push_back(pchdupes::testing::Utf8(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
  }
};

// Library-relative names come back with the system's separators, so expected names get the same
// conversion; "Lead/one.pch" becomes "Lead\one.pch" where the separator is '\\'.
std::string InLibrary(std::string_view path) {
  std::string native(path);
  for (char& c : native)
    if (c == '/') c = kSep;
  return native;
}

}  // namespace

// Every pack patch is listed with its class, the library patch it names and
// how close it is; only what the library lacks is ticked, and only that can be.
TEST(ImportWorkflow, ACheckListsEveryPackPatchWithWhatItIs) {
  // The constructor has already begun on the pack, so the folder and the comparison line are set
  // before any check.
  Import s;
  EXPECT_EQ(s.workflow->Folder(), "Bank");
  // 16 sections come from AllSections and the 2 lines from Begin.
  EXPECT_EQ(s.workflow->ComparisonLine(), "Comparing 16 sections, variants within 2 lines.");
  ASSERT_TRUE(s.workflow->CanCheck());
  s.Check();
  // The status is printed on failure because it holds the reason a check went wrong.
  ASSERT_EQ(s.workflow->RowCount(), 6u) << s.view.status;

  struct Case {
    const char* path;
    PackClass kind;
    std::string kindText;
    std::string names;
    std::string detail;
    bool ticked;
  };
  // Only the new and the variant rows start ticked and can be ticked; every other class carries a
  // reason in whyNot.
  const Case cases[] = {
      {"fresh.pch", PackClass::New, "new", "", "", true},
      {"sub/same.pch", PackClass::Have, "already there", InLibrary("Lead/one.pch"), "identical", false},
      {"near.pch", PackClass::Variant, "variant", InLibrary("Lead/one.pch"), "1 line apart", true},
      {"again.pch", PackClass::Repeat, "repeat", "fresh.pch", "the same sound", false},
      {"broken.pch", PackClass::Failed, "failed", "", "no patch header", false},
      {"../outside.pch", PackClass::Unsafe, "unsafe", "", "a \"..\" in its name", false},
  };
  for (const Case& c : cases) {
    const std::optional<std::size_t> row = s.RowOf(c.path);
    ASSERT_TRUE(row) << c.path;
    const ImportRow& shown = s.workflow->Row(*row);
    EXPECT_EQ(shown.kind, c.kind) << c.path;
    EXPECT_EQ(shown.kindText, c.kindText) << c.path;
    EXPECT_EQ(shown.names, c.names) << c.path;
    EXPECT_EQ(shown.detail, c.detail) << c.path;
    EXPECT_EQ(s.workflow->Ticked(*row), c.ticked) << c.path;
    EXPECT_EQ(shown.tickable, c.ticked) << c.path;
    // A row that cannot be ticked says why.
    EXPECT_EQ(shown.whyNot.empty(), c.ticked) << c.path;
  }
  // The counts keep a fixed order of classes that differs from the order of the rows.
  EXPECT_EQ(s.workflow->CountsText(), "1 new, 1 variant, 1 already there, 1 repeat, 1 failed, 1 unsafe.");
  EXPECT_TRUE(s.view.status.starts_with("Checked 6 patches of the pack against ")) << s.view.status;
  // The 2 is the number of ticked rows: fresh.pch and near.pch.
  EXPECT_EQ(s.workflow->CopyText(), "Copy 2 into the library");
  EXPECT_TRUE(s.workflow->CanCopy());
  // The check copies nothing.
  EXPECT_EQ(s.LibraryFiles().size(), 2u);
}

// For each row that cannot be ticked, SetTicked(true) returns false, leaves the tick off and
// writes "<path> cannot be copied: <whyNot>." into the status.
TEST(ImportWorkflow, ARowThatCannotBeTickedStaysUntickedAndTheStatusSaysWhy) {
  Import s;
  s.Check();
  for (const char* path : {"sub/same.pch", "again.pch", "broken.pch", "../outside.pch"}) {
    const std::size_t row = *s.RowOf(path);
    EXPECT_FALSE(s.workflow->SetTicked(row, true)) << path;
    EXPECT_FALSE(s.workflow->Ticked(row)) << path;
    EXPECT_EQ(s.view.status, std::string(path) + " cannot be copied: " + s.workflow->Row(row).whyNot + ".");
  }
  // Taken so the check below shows that an accepted tick change tells the view exactly once.
  const int changes = s.view.listChanged;
  EXPECT_TRUE(s.workflow->SetTicked(*s.RowOf("near.pch"), false));
  EXPECT_EQ(s.view.listChanged, changes + 1);
  // The count in the button follows the ticks, 2 then 1 then 0, and CanCopy is false only at 0.
  EXPECT_EQ(s.workflow->CopyText(), "Copy 1 into the library");
  EXPECT_TRUE(s.workflow->SetTicked(*s.RowOf("fresh.pch"), false));
  EXPECT_EQ(s.workflow->CopyText(), "Copy 0 into the library");
  EXPECT_FALSE(s.workflow->CanCopy());
  EXPECT_TRUE(s.workflow->SetTicked(*s.RowOf("near.pch"), true));
  EXPECT_TRUE(s.workflow->CanCopy());
}

// Copy asks once and hands the copy only the ticked patches, into the
// folder the window shows; Undo takes away what it copied.
TEST(ImportWorkflow, CopyAsksOnceCopiesTheTickedAndUndoTakesThemAway) {
  Import s;
  s.Check();
  const std::vector<std::string> before = s.LibraryFiles();

  // A refused question must leave nothing running and no copy recorded in the fake core.
  s.view.goAhead = false;
  s.workflow->Copy();
  ASSERT_EQ(s.view.asked.size(), 1u);
  // The question gives the count, the pack, and the library joined to the folder with the
  // separator.
  EXPECT_EQ(s.view.asked[0], "Copy into the library: Copy 2 patches from " + s.pack + " into " + s.library + kSep +
                                 "Bank?\n\nNothing in the library is overwritten, and Undo takes the copies away again.");
  EXPECT_FALSE(s.workflow->Running());
  EXPECT_FALSE(s.core.copied);

  // A folder typed after the check redirects the copy from the triage's "Bank" to "Pads".
  s.workflow->SetFolder("Pads");
  s.view.goAhead = true;
  s.workflow->Copy();
  // Running shows as soon as the copy starts, before any post has run.
  EXPECT_TRUE(s.view.running);
  s.RunToTheEnd();
  // Each Copy asks once: one question for the refusal and one for this copy.
  EXPECT_EQ(s.view.asked.size(), 2u);
  EXPECT_FALSE(s.view.running);
  ASSERT_TRUE(s.core.copied);
  ASSERT_EQ(s.core.copied->patches.size(), 2u);
  // The ticked rows are expected in the triage's order, fresh.pch before near.pch.
  EXPECT_EQ(s.core.copied->patches[0].packPath, "fresh.pch");
  EXPECT_EQ(s.core.copied->patches[1].packPath, "near.pch");
  EXPECT_EQ(s.core.copied->folder, "Pads");
  // The journal goes into the folder given to SetJournalFolder, under the name import.journal.
  EXPECT_EQ(s.core.copyJournal, (s.journals / "journals") + kSep + "import.journal");
  // The fake core's copy adds two real files, so the library grows by exactly two.
  EXPECT_EQ(s.LibraryFiles().size(), before.size() + 2);
  EXPECT_EQ(s.view.status, "Copied 2 patches into " + s.library + kSep + "Pads. Undo takes the copies away again.");
  EXPECT_FALSE(s.view.problems);
  // The library has changed: the list of the check is gone, and Undo is at hand.
  EXPECT_EQ(s.workflow->RowCount(), 0u);
  EXPECT_FALSE(s.workflow->CanCopy());
  ASSERT_TRUE(s.workflow->CanUndo());

  // Undo hands the copy's own journal back, and the library is expected to match the list taken
  // before the copy.
  s.workflow->Undo();
  s.RunToTheEnd();
  EXPECT_EQ(s.core.undoJournal, s.core.copyJournal);
  EXPECT_EQ(s.LibraryFiles(), before);
  EXPECT_EQ(s.view.status, "Undo: took away 2 copies.");
  EXPECT_FALSE(s.workflow->CanUndo());
}

// An empty folder is refused before the question is asked, so nothing starts.
TEST(ImportWorkflow, CopyIntoNoFolderIsRefusedBeforeTheQuestion) {
  Import s;
  s.Check();
  s.workflow->SetFolder("");
  s.workflow->Copy();
  EXPECT_TRUE(s.view.asked.empty());
  EXPECT_FALSE(s.workflow->Running());
  EXPECT_EQ(s.view.status, "Nothing was copied: name the folder inside the library that the patches go into.");
  // A folder typed with the system's separators reaches the copy with '/'.
  s.workflow->SetFolder(std::string("Pads") + kSep + "Warm");
  // This time the copy runs, with the folder's separators turned into '/'.
  s.workflow->Copy();
  s.RunToTheEnd();
  ASSERT_TRUE(s.core.copied);
  EXPECT_EQ(s.core.copied->folder, "Pads/Warm");
}

// Unticked rows stay out of the copy; what the copy skips is summed up with
// its reason.
TEST(ImportWorkflow, TheSummarySaysWhatWasSkippedAndWhy) {
  Import s;
  s.Check();
  // Set after the check so only the copy sees it: the fake copy then declines fresh.pch for the
  // given reason.
  s.core.skips = {{"fresh.pch", "Library/Bank/fresh.pch is taken"}};
  // With near.pch unticked, fresh.pch is the only patch handed to the copy.
  ASSERT_TRUE(s.workflow->SetTicked(*s.RowOf("near.pch"), false));
  s.workflow->Copy();
  s.RunToTheEnd();
  ASSERT_TRUE(s.core.copied);
  ASSERT_EQ(s.core.copied->patches.size(), 1u);
  EXPECT_EQ(s.core.copied->patches[0].packPath, "fresh.pch");
  // Copied and skipped are counted apart; with no folder typed, the path uses the triage's folder
  // "Bank".
  EXPECT_EQ(s.view.status,
            "Copied 0 patches into " + s.library + kSep + "Bank; 1 skipped. Undo takes the copies away again.");
  ASSERT_TRUE(s.view.problems);
  // The headline uses the singular for one patch.
  EXPECT_EQ(s.view.problems->headline, "1 patch was left out");
  // Each listed line reads "<pack path>: <reason>".
  EXPECT_EQ(s.view.problems->listed, (std::vector<std::string>{"fresh.pch: Library/Bank/fresh.pch is taken"}));
}

// A pack or a library that is not there checks nothing and says which.
TEST(ImportWorkflow, ABadPackOrLibrarySaysWhyAndChecksNothing) {
  Import s;
  // A regular file placed where the library's folder should be.
  const std::string file = s.dir.Write("file.txt", "not a folder");
  struct Case {
    const char* what;
    std::string pack;
    std::string library;
    std::string status;
  };
  // A missing pack is "not there"; a missing library and a file in its place are both "not a
  // folder".
  const Case cases[] = {
      {"no pack there", s.dir / "gone.zip", s.library,
       "Nothing was checked: the pack " + (s.dir / "gone.zip") + " is not there."},
      {"no library there", s.pack, s.dir / "gone",
       "Nothing was checked: the library " + (s.dir / "gone") + " is not a folder."},
      {"a file for the library", s.pack, file, "Nothing was checked: the library " + file + " is not a folder."},
  };
  for (const Case& c : cases) {
    s.workflow->SetPack(c.pack);
    s.workflow->SetLibrary(c.library);
    s.workflow->Check();
    // Refused before any worker starts: Running is already false right after Check, with the queue
    // not drained.
    EXPECT_FALSE(s.workflow->Running()) << c.what;
    EXPECT_EQ(s.view.status, c.status) << c.what;
    EXPECT_EQ(s.workflow->RowCount(), 0u) << c.what;
  }
  // Nothing to check with no pack or no library.
  s.workflow->SetPack("");
  // An empty pack leaves nothing to check.
  EXPECT_FALSE(s.workflow->CanCheck());
}

// The gate holds the worker at its "check" hook, so Stop lands while the check is under way.
TEST(ImportWorkflow, AStopDuringTheCheckListsNothing) {
  Import s;
  Gate gate;
  s.workflow->SetWorkerHook(gate.At("check"));
  s.workflow->Check();
  // Waits for the worker to be held before asserting, or the check could still be starting.
  gate.WaitUntilHeld();
  EXPECT_TRUE(s.view.running);
  // No second check can start while one runs.
  EXPECT_FALSE(s.workflow->CanCheck());
  // Stop comes before Open, so the worker sees the stop as soon as it is let go.
  s.workflow->Stop();
  gate.Open();
  s.RunToTheEnd();
  EXPECT_FALSE(s.view.running);
  // A stopped check lists no rows, not even the ones it had already read.
  EXPECT_EQ(s.view.status, "Stopped: the check was not finished, so nothing is listed.");
  EXPECT_EQ(s.workflow->RowCount(), 0u);
}

// The folder inside the library is the pack's name without its extension
// until the user types one.
TEST(ImportWorkflow, TheFolderFollowsThePacksNameUntilTyped) {
  Import s;
  // A real folder, so its dot is not taken as the start of an extension.
  std::filesystem::create_directories(pchdupes::testing::NativePath(s.dir / "Synth.Bank"));
  struct Case {
    const char* what;
    std::string pack;
    std::string folder;
  };
  // Only an archive loses its extension, and only the last one: "pads.v2.zip" gives "pads.v2",
  // while the folder "Synth.Bank" keeps its whole name, with a trailing separator dropped first.
  const Case cases[] = {
      {"an archive", s.dir / "Pads.zip", "Pads"},
      {"dots before the extension", s.dir / "pads.v2.zip", "pads.v2"},
      {"a folder with a dot in its name", s.dir / "Synth.Bank", "Synth.Bank"},
      {"a folder ending in a separator", s.dir / "Synth.Bank" + std::string(1, kSep), "Synth.Bank"},
  };
  for (const Case& c : cases) {
    s.workflow->SetPack(c.pack);
    EXPECT_EQ(s.workflow->Folder(), c.folder) << c.what;
  }
  // Once a folder is typed, choosing another pack no longer changes it.
  s.workflow->SetFolder("Mine");
  s.workflow->SetPack(s.pack);
  EXPECT_EQ(s.workflow->Folder(), "Mine");
}

// The pane compares the pack patch, from the archive's bytes, with the
// library patch it names, and a repeat with the pack's earlier patch; a new
// patch names none.
TEST(ImportWorkflow, TheComparisonOfARowReadsTheArchivesEntry) {
  Import s;
  s.Check();
  // Side A is the archive path joined to the entry name and side B is the library patch; the one
  // line that differs shows as removed from A and added in B.
  const std::string text = s.workflow->ComparisonTextOf(*s.RowOf("near.pch"));
  EXPECT_EQ(text.rfind("A: " + s.pack + kSep + "near.pch\nB: " + s.one + "\nNot duplicates", 0), 0u) << text;
  EXPECT_NE(text.find("-1 3 5 8"), std::string::npos) << text;
  EXPECT_NE(text.find("+1 3 5 1"), std::string::npos) << text;
  // A repeat is compared with the pack's earlier patch, fresh.pch, and the two are found to be
  // duplicates.
  const std::string again = s.workflow->ComparisonTextOf(*s.RowOf("again.pch"));
  EXPECT_NE(again.find("B: " + s.pack + kSep + "fresh.pch\nDuplicates"), std::string::npos) << again;
  // A new patch names nothing, so it has no comparison and empty text.
  EXPECT_EQ(s.workflow->ComparisonTextOf(*s.RowOf("fresh.pch")), "");
  EXPECT_FALSE(s.workflow->ComparisonOf(*s.RowOf("fresh.pch")));
  // A library patch that has gone since says so.
  std::filesystem::remove(pchdupes::testing::NativePath(s.one));
  EXPECT_NE(s.workflow->ComparisonTextOf(*s.RowOf("near.pch")).find(s.one + ": "), std::string::npos);
}

// Opened again from the main window: the library the user chose stays, and
// another comparison makes the list out of date.
TEST(ImportWorkflow, OpeningAgainKeepsTheLibraryAndDropsAListOfAnotherComparison) {
  Import s;
  s.Check();
  const std::size_t rows = s.workflow->RowCount();
  // An empty pack and another library keep both the library and the pack chosen before, and with
  // the sections unchanged the rows stay.
  s.workflow->Begin(ImportStart{"", s.dir / "elsewhere", AllSections(), 2});
  EXPECT_EQ(s.workflow->Library(), s.library);
  EXPECT_EQ(s.workflow->Pack(), s.pack);
  EXPECT_EQ(s.workflow->RowCount(), rows);
  // A different section set, 8 sections here, makes the list out of date, so it is dropped.
  s.workflow->Begin(ImportStart{"", s.library, TSectionSet(0x00FF), 2});
  EXPECT_EQ(s.workflow->RowCount(), 0u);
  EXPECT_EQ(s.workflow->ComparisonLine(), "Comparing 8 sections, variants within 2 lines.");
}

// The check posts its results, then the workflow is destroyed before they run; running them
// afterwards must not reach the view.
TEST(ImportWorkflow, AWorkflowGoneBeforeItsPostsRunIgnoresThem) {
  Import s;
  s.workflow->Check();
  s.workflow.reset();
  s.queue.RunUntil([] { return true; });
  EXPECT_EQ(s.view.listChanged, 0);
}

// The core's own steps, on one pack as a folder and as a zip: the same
// classes, copies and undo either way, and the rows compared without
// reading the archive again.
TEST(ImportWorkflow, TheCoresStepsCheckCopyAndUndoAFolderOrAZipPack) {
  // Builds the same pack twice, as a folder and as a zip, with no SetSteps, so the workflow's own
  // steps do the triage, the copy and the undo.
  for (const bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "zip" : "folder");
    TempDir dir, journals;
    const std::string library = dir / "Library";
    const std::string one = dir.Write("Library/Lead/one.pch", kOne);
    dir.Write("Library/two.pch", kTwo);
    // broken.pch holds another editor's header, which the reader refuses; sub/again.pch repeats
    // fresh.pch; with no unsafe name among them, the check gives 5 rows.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"fresh.pch", kThree}, {"sub/same.pch", kOne}, {"near.pch", kNearOne},
        {"sub/again.pch", kThree}, {"broken.pch", kNotAPatch}};
    std::string pack = dir / "Bank";
    if (zipped) {
      pack = dir.Write("Bank.zip", StoredZip(entries));
    } else {
      for (const auto& [name, text] : entries) dir.Write("Bank/" + name, text);
    }
    FakeView view;
    PostQueue queue;
    ImportWorkflow workflow(view, queue.Poster());
    workflow.SetJournalFolder(journals / "journals");
    workflow.Begin(ImportStart{pack, library, AllSections(), 2});
    workflow.Check();
    queue.RunUntil([&] { return !workflow.Running(); });
    ASSERT_EQ(workflow.RowCount(), 5u) << view.status;
    const struct {
      const char* path;
      PackClass kind;
      std::string names;
    } rows[] = {
        {"fresh.pch", PackClass::New, ""},
        {"sub/same.pch", PackClass::Have, InLibrary("Lead/one.pch")},
        {"near.pch", PackClass::Variant, InLibrary("Lead/one.pch")},
        {"sub/again.pch", PackClass::Repeat, "fresh.pch"},
        {"broken.pch", PackClass::Failed, ""},
    };
    for (const auto& row : rows) {
      // RowCount serves as "not found", and the last row with a matching path wins.
      std::size_t at = workflow.RowCount();
      for (std::size_t r = 0; r < workflow.RowCount(); ++r)
        if (workflow.Row(r).path == row.path) at = r;
      ASSERT_LT(at, workflow.RowCount()) << row.path;
      EXPECT_EQ(workflow.Row(at).kind, row.kind) << row.path;
      EXPECT_EQ(workflow.Row(at).names, row.names) << row.path;
      // For a zipped row that names a patch, side A carries the entry's bytes and no archive path,
      // so the comparison does not read the zip again; a repeat's side B does the same.
      if (zipped && !row.names.empty()) {
        const std::optional<ImportWorkflow::Comparison> comparison = workflow.ComparisonOf(at);
        ASSERT_TRUE(comparison) << row.path;
        EXPECT_TRUE(comparison->a.bytes && comparison->a.archive.empty()) << row.path;
        if (row.kind == PackClass::Repeat) {
          EXPECT_TRUE(comparison->b.bytes && comparison->b.archive.empty());
        }
      }
    }
    // fresh.pch and near.pch are the only ticked rows.
    EXPECT_EQ(workflow.CopyText(), "Copy 2 into the library");
    // The patch the library has already is compared with it.
    for (std::size_t r = 0; r < workflow.RowCount(); ++r) {
      // The patch the library already holds compares as a duplicate of it.
      if (workflow.Row(r).path != "sub/same.pch") continue;
      EXPECT_NE(workflow.ComparisonTextOf(r).find("\nDuplicates"), std::string::npos) << workflow.ComparisonTextOf(r);
    }

    workflow.Copy();
    queue.RunUntil([&] { return !workflow.Running(); });
    // Both "Bank.zip" and the folder "Bank" give the folder "Bank" inside the library.
    const std::string fresh = library + kSep + "Bank" + kSep + "fresh.pch";
    const std::string nearby = library + kSep + "Bank" + kSep + "near.pch";
    EXPECT_EQ(pchdupes::testing::ReadFile(fresh), kThree) << view.status;
    EXPECT_EQ(pchdupes::testing::ReadFile(nearby), kNearOne);
    // The repeat is left out of the copy.
    EXPECT_FALSE(pchdupes::testing::Exists(library + kSep + "Bank" + kSep + "sub" + kSep + "again.pch"));
    EXPECT_EQ(view.status, "Copied 2 patches into " + library + kSep + "Bank. Undo takes the copies away again.");
    ASSERT_TRUE(workflow.CanUndo());
    workflow.Undo();
    queue.RunUntil([&] { return !workflow.Running(); });
    EXPECT_FALSE(pchdupes::testing::Exists(fresh)) << view.status;
    EXPECT_FALSE(pchdupes::testing::Exists(nearby));
    // Undo takes away only the copies; the library's own patch keeps its content.
    EXPECT_EQ(pchdupes::testing::ReadFile(one), kOne);
  }
}
