// The results window acting on duplicates and showing why, over real
// searches of a small tree: the marks and their rules, moving to the Trash
// (a Trash of the test's own) and into a folder after the confirmation, the
// summary of what was skipped, Stop, Undo; the compare pane following the
// selection, "Compare ...", and sorting within the groups.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>
#include <memory>

#include "duplicate_tree_model.h"
#include "search/search.h"
#include "next_dialog.h"
#include "mark_rules_dialog.h"
#include "move_workflow.h"
#include "patch_compare_pane.h"
#include "resolve_actions.h"
#include "results/results_window.h"
#include "test_tree.h"

using pchdupes::TSearch;
using pchdupes::results::DuplicateTreeModel;
using pchdupes::testing::Exists;
using pchdupes::testing::OnNextDialog;
using pchdupes::testing::ReadFile;
using pchdupes::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Clicks the box's standard button of that kind, as a user would; the box must offer that button,
// since button() gives null for one it lacks.
void Answer(QWidget* box, QMessageBox::StandardButton button) {
  static_cast<QMessageBox*>(box)->button(button)->click();
}

}  // namespace

// Each slot works on a fresh tree from init and builds its own search and window through Search
// and Window; cleanup tears them down in the order their references need.
class ResultsActionsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  // The window goes first because it was built on *search_, then the search, then the files.
  void cleanup();

  void marksKeepOnePerGroupAndNameItsKeeper();
  void markByRuleChoosesTheKeeperAndProtects();
  void moveToTrashAfterConfirmingThenUndo();
  void moveToFolderSummarisesWhatWasSkipped();
  void cancellingTheConfirmationMovesNothing();
  void stopEndsTheMovesAndUndoPutsThemBack();
  void thePaneComparesWithTheKeeperOrTwoSelected();
  void compareOpensAWindowForTwoPatches();
  void sortingKeepsTheMembersInTheirGroups();
  void afterAMoveThePaneAndTheCountsFollowWhatIsLeft();
  void aMemberEditedSinceTheSearchStaysUnmarked();
  void undoAfterANewSearchBringsThePatchesBackIntoTheList();
  void aMoveWithAFilterSaysWhatItHidesAndCanMoveOnlyTheShown();
  void markByRuleSkipsGroupsWithoutComparedSectionsAndKnowsFoldersAndLinks();
  void markByRuleRunsOnTheWorkerAndStopMarksNothing();
  void aTargetFolderNotThereYetIsOfferedToBeMade();

private:
  // Absolute path of a patch under the searched bank folder, in the form Member matches against
  // PathBytesRole.
  std::string Bank(const std::string& relative) const { return dir_->str() + "/bank/" + relative; }
  void Search(bool manyFiles = false);
  ResultsWindow& Window();
  // The tree is found by object name; the model by type, taking the first such child of the
  // window.
  QTreeView* Tree() { return window_->findChild<QTreeView*>("TreeGroups"); }
  DuplicateTreeModel* Model() { return window_->findChild<DuplicateTreeModel*>(); }
  // Walks each group row and its member rows in the view's model and matches raw path bytes, not
  // display text; a path not found gives an invalid index.
  QModelIndex Member(const std::string& path);
  void Mark(const std::string& path, bool marked);
  QString Status() { return window_->findChild<QLabel*>("LabelStatus")->text(); }
  // An invalid member gives an invalid sibling and so an empty string, which then fails the
  // comparison.
  QString Keep(const std::string& path) {
    const QModelIndex member = Member(path);
    return member.siblingAtColumn(DuplicateTreeModel::KeepColumn).data().toString();
  }
  QString Content(const std::string& path) {
    return Member(path).siblingAtColumn(DuplicateTreeModel::ContentColumn).data().toString();
  }
  // click() does nothing on a disabled button, so a click on one leaves the window as it was.
  void Click(const char* button) { window_->findChild<QPushButton*>(button)->click(); }
  void WaitForTheMoves() {
    // QTRY polls for up to 20 seconds while running the event loop, which lets the worker's
    // results reach the window.
    QTRY_VERIFY_WITH_TIMEOUT(!window_->Resolving()->Running(), 20000);
  }
  // Mark by rule looks at the files on a worker; the marks come when it ends.
  void MarkByRule() {
    Click("ButtonMarkByRule");
    WaitForTheMoves();
  }

  // Made once in initTestCase and kept for every slot, so all tests share one Trash.
  std::unique_ptr<TempDir> trashHome_;
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<TSearch> search_;
  std::unique_ptr<ResultsWindow> window_;
  // Bytes of the duplicated Pad and Lead files, compared with files on disk after moves and undos.
  std::string pad_, lead_;
};

void ResultsActionsTest::initTestCase() {
  // The desktop's Trash of this test, set before anything asks for it.
  trashHome_ = std::make_unique<TempDir>();
  // Under the freedesktop layout the Trash lives in $XDG_DATA_HOME/Trash, which is where the trash
  // test reads the moved file back.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(trashHome_->str()));
}

// The Lead group (2) comes first, then the Pad group (3, one of them with
// other notes: the same sound, other bytes).
void ResultsActionsTest::init() {
  using pchdupes::testing::PatchText;
  dir_ = std::make_unique<TempDir>();
  // Pad and Lead differ in both the first and the parameter text, so they never fall into one
  // group.
  pad_ = PatchText("1 2 3\n", "", "1 1 1 64\n");
  lead_ = PatchText("1 5 3\n", "", "1 1 1 90\n");
  dir_->Write("bank/Bank A/Lead.pch", lead_);
  dir_->Write("bank/Bank B/Lead copy.pch", lead_);
  dir_->Write("bank/Bank A/Pad.pch", pad_);
  // The same texts as pad_ plus two more, so other bytes: this is the same-sound copy, and the
  // largest Pad.
  dir_->Write("bank/Bank B/Pad.pch", PatchText("1 2 3\n", "", "1 1 1 64\n", "1 Osc\n", "renamed\n"));
  // A byte copy of A's Pad, so A and C are identical files.
  dir_->Write("bank/Bank C/Pad longer name.pch", pad_);
  // Bass matches nothing and so is in no group; it is the outside file the Compare-with case
  // picks.
  dir_->Write("bank/Bank A/Bass.pch", PatchText("1 7 3\n", "", "1 1 1 10\n"));
  // The report folder is made here because Search and Window are both given it.
  fs::create_directory(dir_->str() + "/reports");
}

void ResultsActionsTest::cleanup() {
  window_.reset();
  search_.reset();
  dir_.reset();
}

void ResultsActionsTest::Search(bool manyFiles) {
  if (manyFiles)
    for (int i = 0; i < 3000; ++i) dir_->Write("bank/Many/p" + std::to_string(i) + ".pch", pad_);
  search_ = std::make_unique<TSearch>();
  // The section set the groups are compared on, the same in every test.
  search_->SetFilter(pchdupes::TSectionSet(0x0FC0));
  search_->SetReportFolder(dir_->str() + "/reports");
  search_->FindPatches(dir_->str() + "/bank", true);
  search_->CompareAll(false);
}

ResultsWindow& ResultsActionsTest::Window() {
  // Each call makes a new window over the current search; assigning destroys the one before, if
  // any.
  window_ = std::make_unique<ResultsWindow>(*search_, QString::fromStdString(dir_->str() + "/reports"));
  // Journals go under the temp folder, so Undo records vanish with it and the cancel test can look
  // for them there.
  window_->Resolving()->SetJournalFolder(QString::fromStdString(dir_->str() + "/journals"));
  window_->show();
  // Exposure lets isVisible checks and clicks work; if it fails the test only warns and goes on.
  if (!QTest::qWaitForWindowExposed(window_.get())) qWarning("the results window was not exposed");
  return *window_;
}

QModelIndex ResultsActionsTest::Member(const std::string& path) {
  const QAbstractItemModel* model = Tree()->model();
  for (int g = 0; g < model->rowCount(); ++g)
    for (int m = 0; m < model->rowCount(model->index(g, 0)); ++m) {
      const QModelIndex member = model->index(m, 0, model->index(g, 0));
      if (member.data(DuplicateTreeModel::PathBytesRole).toByteArray().toStdString() == path) return member;
    }
  return {};
}

void ResultsActionsTest::Mark(const std::string& path, bool marked) {
  const QModelIndex member = Member(path);
  QVERIFY2(member.isValid(), path.c_str());
  // Goes through the view's model with CheckStateRole, the way a click on the check box reaches it
  // in Qt, so the model's rules on marks apply.
  Tree()->model()->setData(member, marked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void ResultsActionsTest::marksKeepOnePerGroupAndNameItsKeeper() {
  Search();
  Window();
  const QAbstractItemModel* model = Tree()->model();
  // Row 1 is the Pad group; its label and Folder column name the current keeper, at first A's Pad.
  QCOMPARE(model->index(1, 0).data().toString(), QString("3 patches: Pad.pch"));
  QCOMPARE(model->index(1, DuplicateTreeModel::FolderColumn).data().toString(), QString::fromStdString(Bank("Bank A")));
  QCOMPARE(Keep(Bank("Bank A/Pad.pch")), QString("keep"));
  // With no mark there is nothing to move.
  QVERIFY(!window_->findChild<QPushButton*>("ButtonMoveToTrash")->isEnabled());

  // Marking the kept patch hands the group to the next one.
  Mark(Bank("Bank A/Pad.pch"), true);
  QCOMPARE(Keep(Bank("Bank A/Pad.pch")), QString("move"));
  QCOMPARE(Keep(Bank("Bank B/Pad.pch")), QString("keep"));
  QCOMPARE(Keep(Bank("Bank C/Pad longer name.pch")), QString("stays"));
  QCOMPARE(model->index(1, 0).data().toString(), QString("3 patches: Pad.pch"));
  // The Folder column follows the keeper to Bank B.
  QCOMPARE(model->index(1, DuplicateTreeModel::FolderColumn).data().toString(), QString::fromStdString(Bank("Bank B")));
  QVERIFY(window_->findChild<QPushButton*>("ButtonMoveToTrash")->isEnabled());
  // The bytes against the kept one: the copy with other notes is the same
  // sound, the plain copy the same file.
  QCOMPARE(Content(Bank("Bank C/Pad longer name.pch")),
           QString("same sound"));
  // With A's and B's Pad both marked the keeper becomes C, a byte copy of A, so A now reads
  // identical file.
  Mark(Bank("Bank B/Pad.pch"), true);
  QCOMPARE(Member(Bank("Bank A/Pad.pch")).siblingAtColumn(DuplicateTreeModel::ContentColumn).data().toString(),
           QString("identical file"));

  // The last one left cannot be marked.
  Mark(Bank("Bank C/Pad longer name.pch"), true);
  // The mark is refused: with 2 of the 3 marked, C is the last one and stays unchecked.
  QCOMPARE(Member(Bank("Bank C/Pad longer name.pch")).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  QVERIFY2(Status().contains("One patch of each group must stay"), qPrintable(Status()));
  QCOMPARE(Model()->MarkedCount(), 2);

  // Clearing the marks hands the keeper role back to the first member.
  Click("ButtonClearMarks");
  QCOMPARE(Model()->MarkedCount(), 0);
  QCOMPARE(Status(), QString("No patch is marked to be moved."));
  QCOMPARE(Keep(Bank("Bank A/Pad.pch")), QString("keep"));
}

void ResultsActionsTest::markByRuleChoosesTheKeeperAndProtects() {
  Search();
  Window();
  // The dialog runs its own event loop, so its answers are set up before the click that opens it.
  OnNextDialog("MarkRulesDialog", [&](QWidget* dialog) {
    auto* rules = dialog->findChild<QListWidget*>("ListRules");
    for (int row = 0; row < rules->count(); ++row)
      if (rules->item(row)->text().contains("longest")) rules->item(row)->setCheckState(Qt::Checked);
    static_cast<pchdupes::results::MarkRulesDialog*>(dialog)->AddProtectedFolder(
        QString::fromStdString(Bank("Bank A")));
    dialog->findChild<QDialogButtonBox*>("ButtonsMarkRules")->button(QDialogButtonBox::Ok)->click();
  });
  MarkByRule();
  // Bank A is protected: both of its patches stay; the Lead copy goes, and
  // of the Pads the two outside Bank A go.
  QCOMPARE(Keep(Bank("Bank A/Lead.pch")), QString("keep (protected)"));
  QCOMPARE(Keep(Bank("Bank B/Lead copy.pch")), QString("move"));
  QCOMPARE(Keep(Bank("Bank A/Pad.pch")), QString("keep (protected)"));
  QCOMPARE(Keep(Bank("Bank B/Pad.pch")), QString("move"));
  QCOMPARE(Keep(Bank("Bank C/Pad longer name.pch")), QString("move"));
  // A protected patch is never marked by hand either.
  Mark(Bank("Bank A/Pad.pch"), true);
  QCOMPARE(Keep(Bank("Bank A/Pad.pch")), QString("keep (protected)"));
  QVERIFY2(Status().contains("protected folder"), qPrintable(Status()));

  // Without the protection, the longest path stays.
  OnNextDialog("MarkRulesDialog", [&](QWidget* dialog) {
    auto* folders = dialog->findChild<QListWidget*>("ListProtected");
    // Row 0 is Bank A, the only protected folder so far.
    folders->setCurrentRow(0);
    dialog->findChild<QPushButton*>("ButtonRemoveProtected")->click();
    auto* rules = dialog->findChild<QListWidget*>("ListRules");
    // The rule chosen last comes back first, ticked; the others follow.
    QVERIFY(rules->item(0)->text().contains("longest"));
    QCOMPARE(rules->item(0)->checkState(), Qt::Checked);
    for (int row = 1; row < rules->count(); ++row) QCOMPARE(rules->item(row)->checkState(), Qt::Unchecked);
    for (int row = 0; row < rules->count(); ++row)
      if (rules->item(row)->text().contains("longest")) rules->item(row)->setCheckState(Qt::Checked);
    dialog->findChild<QDialogButtonBox*>("ButtonsMarkRules")->button(QDialogButtonBox::Ok)->click();
  });
  MarkByRule();
  // Longest path wins: "Bank C/Pad longer name.pch" has 26 characters against 14 for the other
  // Pads, and "Bank B/Lead copy.pch" 20 against 15 for "Bank A/Lead.pch".
  QCOMPARE(Keep(Bank("Bank C/Pad longer name.pch")), QString("keep"));
  QCOMPARE(Keep(Bank("Bank A/Pad.pch")), QString("move"));
  QCOMPARE(Keep(Bank("Bank B/Lead copy.pch")), QString("keep"));
  // Three marks: A's Lead and the Pads of A and B.
  QCOMPARE(Model()->MarkedCount(), 3);
}

void ResultsActionsTest::moveToTrashAfterConfirmingThenUndo() {
  Search();
  Window();
  Mark(Bank("Bank B/Lead copy.pch"), true);
  Mark(Bank("Bank B/Pad.pch"), true);
  QString question;
  // The question is copied out inside the callback, while the box still exists.
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) {
    question = static_cast<QMessageBox*>(box)->text();
    Answer(box, QMessageBox::Yes);
  });
  Click("ButtonMoveToTrash");
  WaitForTheMoves();
  QVERIFY2(question.startsWith("Move 2 patches ("), qPrintable(question));
  QVERIFY2(question.endsWith(") to the Trash?"), qPrintable(question));
  QVERIFY(!Exists(Bank("Bank B/Lead copy.pch")));
  QVERIFY(!Exists(Bank("Bank B/Pad.pch")));
  // The file keeps its name in the Trash's files folder, its bytes unchanged.
  QCOMPARE(ReadFile(trashHome_->str() + "/Trash/files/Lead copy.pch"), lead_);
  QVERIFY2(Status().startsWith("Moved 2 patches"), qPrintable(Status()));
  // The list follows: the Lead group is gone, the Pad group has two left.
  QCOMPARE(Tree()->model()->rowCount(), 1);
  QCOMPARE(Tree()->model()->rowCount(Tree()->model()->index(0, 0)), 2);
  QVERIFY(window_->findChild<QPushButton*>("ButtonUndo")->isEnabled());

  Click("ButtonUndo");
  WaitForTheMoves();
  QCOMPARE(ReadFile(Bank("Bank B/Lead copy.pch")), lead_);
  QVERIFY(Exists(Bank("Bank B/Pad.pch")));
  QVERIFY2(Status().startsWith("Put back 2 patches"), qPrintable(Status()));
  QCOMPARE(Tree()->model()->rowCount(), 2);
  // Undo puts the marks back too, so B's Pad reads move again.
  QCOMPARE(Keep(Bank("Bank B/Pad.pch")), QString("move"));
  // Only one move can be undone; after it Undo is disabled.
  QVERIFY(!window_->findChild<QPushButton*>("ButtonUndo")->isEnabled());
}

void ResultsActionsTest::moveToFolderSummarisesWhatWasSkipped() {
  Search();
  Window();
  const std::string target = dir_->str() + "/moved";
  Mark(Bank("Bank B/Lead copy.pch"), true);
  Mark(Bank("Bank B/Pad.pch"), true);
  // Changed since the search, on a compared section: no longer a duplicate.
  dir_->Write("bank/Bank B/Pad.pch", pchdupes::testing::PatchText("1 2 4\n", "", "1 1 1 64\n"));
  OnNextDialog("DialogMoveToFolder", [&](QWidget* dialog) {
    // Typed in whole: choosing it in the list would race with the
    // dialog's listing of folders, which it reads on a thread of its own.
    auto* choose = static_cast<QFileDialog*>(dialog);
    // The target is made inside the callback, before accept, so it exists when the chooser closes.
    fs::create_directory(target);
    choose->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(target));
    static_cast<QDialog*>(choose)->accept();
  });
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) { Answer(box, QMessageBox::Yes); });
  Click("ButtonMoveToFolder");
  // Waits until the move has begun or has already written a journal; WaitForTheMoves alone could
  // pass before the move starts.
  QTRY_VERIFY(window_->Resolving()->Running() || !window_->Resolving()->LastJournal().empty());
  WaitForTheMoves();
  // A moved file keeps its path below the search root inside the target.
  QCOMPARE(ReadFile(target + "/Bank B/Lead copy.pch"), lead_);
  QVERIFY(Exists(Bank("Bank B/Pad.pch")));
  // Of the two marked, B's Pad was skipped: the edit made it differ from the keeper, A's Pad.
  QVERIFY2(Status().startsWith("Moved 1 patch ("), qPrintable(Status()));
  QVERIFY2(Status().contains("1 skipped"), qPrintable(Status()));
  QMessageBox* summary = nullptr;
  // The summary is a non-modal box found by name and may appear after the status line, so QTRY
  // waits for it.
  QTRY_VERIFY((summary = window_->findChild<QMessageBox*>("MessageResolveSummary")) != nullptr);
  QVERIFY2(summary->detailedText().contains(QString::fromStdString(Bank("Bank B/Pad.pch")) +
                                            ": it is no longer a duplicate of " +
                                            QString::fromStdString(Bank("Bank A/Pad.pch"))),
           qPrintable(summary->detailedText()));
  QVERIFY(!summary->isModal());
  summary->close();
  // The skipped one stays in the list, marked.
  QCOMPARE(Keep(Bank("Bank B/Pad.pch")), QString("move"));
}

void ResultsActionsTest::cancellingTheConfirmationMovesNothing() {
  Search();
  Window();
  Mark(Bank("Bank B/Lead copy.pch"), true);
  // Cancel ends before any move starts, so no journal is written and the journal folder is absent
  // or empty.
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) { Answer(box, QMessageBox::Cancel); });
  Click("ButtonMoveToTrash");
  QVERIFY(!window_->Resolving()->Running());
  QVERIFY(Exists(Bank("Bank B/Lead copy.pch")));
  QVERIFY(window_->Resolving()->LastJournal().empty());
  QVERIFY(!fs::exists(dir_->str() + "/journals") || fs::is_empty(dir_->str() + "/journals"));
}

void ResultsActionsTest::stopEndsTheMovesAndUndoPutsThemBack() {
  Search(true);
  Window();
  // The plan keeps the first of each group and marks the rest, which with the many copies is over
  // 3000.
  Model()->ApplyPlan(pchdupes::MakeResolvePlan(Model()->GroupPaths(), std::vector{pchdupes::KeepRule::First}, {},
                                                     Model()->Shared().Sections()));
  const qsizetype marked = Model()->MarkedCount();
  QVERIFY(marked > 3000);
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) {
    Answer(box, QMessageBox::Yes);
    // As soon as the moves are under way.
    QTimer::singleShot(0, window_.get(), [&] { Click("ButtonStopResolve"); });
  });
  // The callback answers Yes and queues Stop; while the moves run, Stop is shown and the tree is
  // locked.
  Click("ButtonMoveToTrash");
  QVERIFY(window_->findChild<QPushButton*>("ButtonStopResolve")->isVisible());
  QVERIFY(!Tree()->isEnabled());
  WaitForTheMoves();
  QVERIFY(Tree()->isEnabled());
  QVERIFY2(Status().startsWith("Stopped. Moved "), qPrintable(Status()));
  // Stopped early, some marked patches were not moved and are still marked.
  QVERIFY(Model()->MarkedCount() > 0);

  Click("ButtonUndo");
  WaitForTheMoves();
  // Undo brings back every copy, and with them the mark count from before the move.
  for (int i = 0; i < 3000; ++i) QVERIFY(Exists(Bank("Many/p" + std::to_string(i) + ".pch")));
  QCOMPARE(Model()->MarkedCount(), marked);
}

void ResultsActionsTest::thePaneComparesWithTheKeeperOrTwoSelected() {
  Search();
  Window();
  auto* pane = window_->findChild<pchdupes::results::PatchComparePane*>("PaneCompare");
  QVERIFY(pane);
  auto shown = [&](const char* label) { return window_->findChild<QLabel*>(label)->text(); };

  // A member that is not kept is compared with the keeper, A's Pad, which takes the A side.
  Tree()->setCurrentIndex(Member(Bank("Bank C/Pad longer name.pch")));
  QTRY_VERIFY(!pane->IsComparing());
  QVERIFY2(shown("LabelA").contains(QString::fromStdString(Bank("Bank A/Pad.pch"))), qPrintable(shown("LabelA")));
  QVERIFY2(shown("LabelB").contains(QString::fromStdString(Bank("Bank C/Pad longer name.pch"))), qPrintable(shown("LabelB")));
  // The kept patch itself, against the next.
  Tree()->setCurrentIndex(Member(Bank("Bank A/Pad.pch")));
  QTRY_VERIFY(!pane->IsComparing());
  QVERIFY(shown("LabelB").contains(QString::fromStdString(Bank("Bank B/Pad.pch"))));

  // Two members, with Ctrl: each other, across groups too.
  Tree()->selectionModel()->select(Member(Bank("Bank B/Lead copy.pch")),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Tree()->selectionModel()->select(Member(Bank("Bank B/Pad.pch")),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Lead and Pad differ, so the verdict says Not duplicates.
  QTRY_VERIFY(!pane->IsComparing());
  QVERIFY(shown("LabelA").contains(QString::fromStdString(Bank("Bank B/Lead copy.pch"))));
  QVERIFY(shown("LabelB").contains(QString::fromStdString(Bank("Bank B/Pad.pch"))));
  QVERIFY2(shown("LabelVerdict").startsWith("Not duplicates"), qPrintable(shown("LabelVerdict")));
}

void ResultsActionsTest::compareOpensAWindowForTwoPatches() {
  Search();
  Window();
  Tree()->selectionModel()->select(Member(Bank("Bank A/Pad.pch")),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Tree()->selectionModel()->select(Member(Bank("Bank B/Pad.pch")),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // setCurrentIndex can replace the selection, so A's Pad is selected again after it, leaving two
  // rows selected with B's current.
  Tree()->setCurrentIndex(Member(Bank("Bank B/Pad.pch")));
  Tree()->selectionModel()->select(Member(Bank("Bank A/Pad.pch")),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The action is a child of the tree itself.
  auto* compare = Tree()->findChild<QAction*>("ActionCompare");
  QVERIFY(compare->isEnabled());
  compare->trigger();
  QDialog* dialog = nullptr;
  // The compare dialog is a child of the window, found by name once it exists.
  QTRY_VERIFY((dialog = window_->findChild<QDialog*>("DialogCompare")) != nullptr);
  auto* pane = dialog->findChild<pchdupes::results::PatchComparePane*>();
  QTRY_VERIFY(!pane->IsComparing());
  // A's and B's Pad differ only in texts outside the compared sections, so the verdict is
  // Duplicates.
  QVERIFY2(dialog->findChild<QLabel*>("LabelVerdict")->text().startsWith("Duplicates"),
           qPrintable(dialog->findChild<QLabel*>("LabelVerdict")->text()));
  // QPointer turns null when the dialog is destroyed, which shows that closing deletes it.
  const QPointer<QDialog> first = dialog;
  dialog->close();
  QTRY_VERIFY(first.isNull());

  // One patch and a file chosen outside the result: the single Bass.
  Tree()->selectionModel()->select(Member(Bank("Bank A/Pad.pch")),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Tree()->setCurrentIndex(Member(Bank("Bank A/Pad.pch")));
  // With one patch selected, the action first asks for the other file in a chooser.
  OnNextDialog("DialogCompareWith", [&](QWidget* box) {
    auto* choose = static_cast<QFileDialog*>(box);
    choose->selectFile(QString::fromStdString(Bank("Bank A/Bass.pch")));
    static_cast<QDialog*>(choose)->accept();
  });
  compare->trigger();
  // Found again by name: the first dialog is gone, so this is the new one.
  QTRY_VERIFY((dialog = window_->findChild<QDialog*>("DialogCompare")) != nullptr);
  pane = dialog->findChild<pchdupes::results::PatchComparePane*>();
  QTRY_VERIFY(!pane->IsComparing());
  QVERIFY(dialog->findChild<QLabel*>("LabelB")->text().contains("Bass.pch"));
}

void ResultsActionsTest::sortingKeepsTheMembersInTheirGroups() {
  Search();
  Window();
  const QAbstractItemModel* model = Tree()->model();
  auto members = [&](int group) {
    QStringList paths;
    for (int m = 0; m < model->rowCount(model->index(group, 0)); ++m)
      paths.append(QFileInfo(model->index(m, 0, model->index(group, 0)).data().toString()).fileName());
    return paths;
  };
  QCOMPARE(members(1), (QStringList{"Pad.pch", "Pad.pch", "Pad longer name.pch"}));
  // By size, largest first: the Pad with notes is the largest.
  Tree()->header()->setSortIndicator(DuplicateTreeModel::SizeColumn, Qt::DescendingOrder);
  QCOMPARE(model->rowCount(), 2);
  QCOMPARE(model->index(1, 0).siblingAtColumn(DuplicateTreeModel::PathColumn).data().toString().left(10),
           QString("3 patches:"));
  // B's Pad, with its notes and name dump, is the largest and comes first.
  QCOMPARE(model->index(0, 0, model->index(1, 0)).data(DuplicateTreeModel::PathBytesRole).toByteArray().toStdString(),
           Bank("Bank B/Pad.pch"));
  // A mark set on a sorted row lands on that member.
  Mark(Bank("Bank C/Pad longer name.pch"), true);
  QCOMPARE(Keep(Bank("Bank C/Pad longer name.pch")), QString("move"));
  QCOMPARE(Model()->MarkedCount(), 1);
  // The list's order again.
  Tree()->header()->setSortIndicator(-1, Qt::AscendingOrder);
  QCOMPARE(members(1), (QStringList{"Pad.pch", "Pad.pch", "Pad longer name.pch"}));
}

void ResultsActionsTest::afterAMoveThePaneAndTheCountsFollowWhatIsLeft() {
  Search();
  Window();
  auto* pane = window_->findChild<pchdupes::results::PatchComparePane*>("PaneCompare");
  // "bank b" matches Bank B whatever the case, and both groups have a member there.
  window_->findChild<QLineEdit*>("EditFilter")->setText("bank b");
  QCOMPARE(window_->findChild<QLabel*>("LabelShown")->text(), QString("2 of 2 groups"));
  Mark(Bank("Bank B/Lead copy.pch"), true);
  // Selecting the marked member makes the pane show it before it is moved.
  Tree()->setCurrentIndex(Member(Bank("Bank B/Lead copy.pch")));
  QTRY_VERIFY(!pane->IsComparing());
  QVERIFY(!window_->findChild<QLabel*>("LabelA")->text().isEmpty());
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) { Answer(box, QMessageBox::Yes); });
  Click("ButtonMoveToTrash");
  WaitForTheMoves();
  QVERIFY(!Exists(Bank("Bank B/Lead copy.pch")));
  // Nothing of the moved patch or of the old counts stays on show.
  QVERIFY(window_->findChild<QLabel*>("LabelA")->text().isEmpty());
  QVERIFY(window_->findChild<QLabel*>("LabelVerdict")->text().isEmpty());
  // The Lead group, with one member left, is gone; the totals read 5 patches after one move, 1
  // group and 3 with a duplicate.
  QCOMPARE(window_->findChild<QLabel*>("LabelShown")->text(), QString("1 of 1 group"));
  QCOMPARE(window_->findChild<QTabWidget*>("TabsResults")->tabText(0), QString("Duplicates (1)"));
  QVERIFY2(window_->findChild<QLabel*>("LabelTotals")->text().startsWith("Patches: 5    Duplicate groups: 1    "
                                                                          "Patches with a duplicate: 3"),
           qPrintable(window_->findChild<QLabel*>("LabelTotals")->text()));
}

// A member edited on a compared section after the search is not shown as a
// duplicate to move: selecting it or marking it looks at the disk again.
void ResultsActionsTest::aMemberEditedSinceTheSearchStaysUnmarked() {
  Search();
  Window();
  Mark(Bank("Bank C/Pad longer name.pch"), true);
  Mark(Bank("Bank B/Lead copy.pch"), true);
  // C's Pad changes its first text and B's Pad another way, so both now differ from the keeper,
  // A's Pad.
  dir_->Write("bank/Bank C/Pad longer name.pch", pchdupes::testing::PatchText("1 2 4\n", "", "1 1 1 64\n"));
  dir_->Write("bank/Bank B/Pad.pch", pchdupes::testing::PatchText("1 2 5\n", "", "1 1 1 64\n"));
  // As the search saw it, until it is looked at again.
  QCOMPARE(Content(Bank("Bank C/Pad longer name.pch")),
           QString("same sound"));

  // Selecting the member reads its file again and drops its mark.
  Tree()->setCurrentIndex(Member(Bank("Bank C/Pad longer name.pch")));
  QCOMPARE(Keep(Bank("Bank C/Pad longer name.pch")), QString("stays (changed)"));
  QCOMPARE(Content(Bank("Bank C/Pad longer name.pch")),
           QString("changed since the search"));
  // Only the Lead copy stays marked.
  QCOMPARE(Model()->MarkedCount(), 1);

  // Marking by hand looks first, and so does Mark by rule's plan.
  Mark(Bank("Bank B/Pad.pch"), true);
  QCOMPARE(Keep(Bank("Bank B/Pad.pch")), QString("stays (changed)"));
  QVERIFY2(Status().contains("has changed since the search"), qPrintable(Status()));
  // The First plan keeps A's Pad and would mark B and C, but both are changed and stay; in Lead it
  // marks the copy, so the count is 1.
  Model()->ApplyPlan(pchdupes::MakeResolvePlan(Model()->GroupPaths(), std::vector{pchdupes::KeepRule::First}, {},
                                               Model()->Shared().Sections()));
  QCOMPARE(Keep(Bank("Bank C/Pad longer name.pch")), QString("stays (changed)"));
  QCOMPARE(Keep(Bank("Bank B/Pad.pch")), QString("stays (changed)"));
  QCOMPARE(Model()->MarkedCount(), 1);
}

// A search that came between a move and its undo: what comes back joins
// the list on show, and Undo stays at hand though the search found nothing.
void ResultsActionsTest::undoAfterANewSearchBringsThePatchesBackIntoTheList() {
  Search();
  Window();
  // Marking three leaves one member per group, so after the move no group has two.
  Mark(Bank("Bank B/Lead copy.pch"), true);
  Mark(Bank("Bank B/Pad.pch"), true);
  Mark(Bank("Bank C/Pad longer name.pch"), true);
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) { Answer(box, QMessageBox::Yes); });
  Click("ButtonMoveToTrash");
  WaitForTheMoves();
  // Both groups are gone, leaving no rows.
  QCOMPARE(Tree()->model()->rowCount(), 0);

  // The same TSearch object is cleared and refilled, so the window, built on it, sees the new
  // result after Refresh.
  search_->Clear();
  search_->FindPatches(dir_->str() + "/bank", true);
  search_->CompareAll(false);
  window_->Refresh();
  // The new search finds no duplicates, yet Undo is still offered.
  QCOMPARE(Tree()->model()->rowCount(), 0);
  QVERIFY(window_->CanUndo());
  QVERIFY(window_->findChild<QPushButton*>("ButtonUndo")->isEnabled());

  Click("ButtonUndo");
  WaitForTheMoves();
  QVERIFY2(Status().startsWith("Put back 3 patches"), qPrintable(Status()));
  // Both groups come back, the Pad group with all three members, and with no marks.
  QCOMPARE(Tree()->model()->rowCount(), 2);
  QVERIFY(Member(Bank("Bank B/Lead copy.pch")).isValid());
  QVERIFY(Member(Bank("Bank A/Lead.pch")).isValid());
  QCOMPARE(Tree()->model()->rowCount(Tree()->model()->index(1, 0)), 3);
  QCOMPARE(Model()->MarkedCount(), 0);
  // The totals count all six patches again.
  QVERIFY2(window_->findChild<QLabel*>("LabelTotals")->text().startsWith("Patches: 6    Duplicate groups: 2    "),
           qPrintable(window_->findChild<QLabel*>("LabelTotals")->text()));
  // The one move has been undone, so nothing is left to undo.
  QVERIFY(!window_->CanUndo());
}

void ResultsActionsTest::aMoveWithAFilterSaysWhatItHidesAndCanMoveOnlyTheShown() {
  Search();
  Window();
  Mark(Bank("Bank B/Lead copy.pch"), true);
  Mark(Bank("Bank B/Pad.pch"), true);
  Mark(Bank("Bank C/Pad longer name.pch"), true);
  // "lead" hides the Pad group, which holds two of the three marks.
  window_->findChild<QLineEdit*>("EditFilter")->setText("lead");
  QString question, details;
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) {
    question = static_cast<QMessageBox*>(box)->text();
    details = static_cast<QMessageBox*>(box)->informativeText();
    // This button appears only when the filter hides marked patches, and it moves just the shown
    // ones.
    box->findChild<QPushButton*>("ButtonMoveShownOnly")->click();
  });
  Click("ButtonMoveToTrash");
  WaitForTheMoves();
  // The question counts all three marks, and the informative text says two are hidden.
  QVERIFY2(question.startsWith("Move 3 patches ("), qPrintable(question));
  QVERIFY2(details.startsWith("2 of them are not shown: the filter hides their groups."), qPrintable(details));
  QVERIFY(!Exists(Bank("Bank B/Lead copy.pch")));
  QVERIFY(Exists(Bank("Bank B/Pad.pch")));
  QVERIFY(Exists(Bank("Bank C/Pad longer name.pch")));
  QVERIFY2(Status().startsWith("Moved 1 patch ("), qPrintable(Status()));
  // The hidden ones are still marked, for a move of their own.
  window_->findChild<QLineEdit*>("EditFilter")->clear();
  QCOMPARE(Model()->MarkedCount(), 2);

  // Without a filter nothing is hidden, and the question is the plain one.
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) {
    details = static_cast<QMessageBox*>(box)->informativeText();
    // With nothing hidden the box has no shown-only button.
    QVERIFY(box->findChild<QPushButton*>("ButtonMoveShownOnly") == nullptr);
    Answer(box, QMessageBox::Cancel);
  });
  Click("ButtonMoveToTrash");
  QVERIFY2(details.startsWith("Each one is checked again"), qPrintable(details));
}

// Three faults of marking by rule: a group alike only because none of its
// patches has a compared section, a protected folder named through a link,
// and a link kept over the file it leads to.
void ResultsActionsTest::markByRuleSkipsGroupsWithoutComparedSectionsAndKnowsFoldersAndLinks() {
  // Two patches with only notes, so neither has a compared section.
  dir_->Write("bank/Empty/a.pch", "[Notes]\nnothing compared here\n[/Notes]\n");
  dir_->Write("bank/Empty/b.pch", "[Notes]\nnor here\n[/Notes]\n");
  // A link to the bank from outside it, used to name Bank C by another path.
  fs::create_symlink(dir_->str() + "/bank", dir_->str() + "/alias");
  fs::create_directory(dir_->str() + "/bank/A links");
  // A link to the Lead copy, in a folder that sorts before Bank A.
  fs::create_symlink(Bank("Bank B/Lead copy.pch"), Bank("A links/Lead.pch"));
  Search();
  Window();
  // The empty group's row says that none of its patches has a compared section.
  const QModelIndex emptyGroup = Member(Bank("Empty/a.pch")).parent();
  QCOMPARE(emptyGroup.siblingAtColumn(DuplicateTreeModel::ContentColumn).data().toString(),
           QString("no compared section in any of them"));

  auto markByRule = [&](bool includeEmpty) {
    OnNextDialog("MarkRulesDialog", [&, includeEmpty](QWidget* dialog) {
      auto* rules = static_cast<pchdupes::results::MarkRulesDialog*>(dialog);
      // Clears any folders the dialog kept from earlier runs, then protects Bank C through the
      // link.
      rules->SetProtectedFolders({});
      rules->AddProtectedFolder(QString::fromStdString(dir_->str() + "/alias/Bank C"));
      // The check box decides whether groups without compared sections are acted on.
      dialog->findChild<QCheckBox*>("CheckIncludeAllComparedMissing")->setChecked(includeEmpty);
      dialog->findChild<QDialogButtonBox*>("ButtonsMarkRules")->button(QDialogButtonBox::Ok)->click();
    });
    MarkByRule();
  };
  markByRule(false);
  // The empty group is left alone: its first patch reads keep, the second stays unmarked.
  QCOMPARE(Keep(Bank("Empty/a.pch")), QString("keep"));
  QCOMPARE(Keep(Bank("Empty/b.pch")), QString("stays"));
  QVERIFY2(Status().contains("1 group with none of the compared sections was left alone"), qPrintable(Status()));
  // Bank C through the link to the bank is Bank C.
  QCOMPARE(Keep(Bank("Bank C/Pad longer name.pch")), QString("keep (protected)"));
  // The link comes first in the list, but the file stays.
  QCOMPARE(Keep(Bank("A links/Lead.pch")), QString("move"));
  QCOMPARE(Keep(Bank("Bank A/Lead.pch")), QString("keep"));

  markByRule(true);
  // With the box checked, the empty group is marked like any other.
  QCOMPARE(Keep(Bank("Empty/b.pch")), QString("move"));
}

void ResultsActionsTest::markByRuleRunsOnTheWorkerAndStopMarksNothing() {
  Search();
  Window();
  Mark(Bank("Bank B/Lead copy.pch"), true);
  // The worker waits at its first look at the stop flag until let go.
  std::atomic<bool> reached{false}, release{false};
  // The hook is called on the worker thread, so both flags are atomic; it holds the worker only at
  // the "rules" point.
  window_->Resolving()->Workflow().SetWorkerHook([&](std::string_view point) {
    if (point != "rules") return;
    reached.store(true);
    while (!release.load()) std::this_thread::yield();
  });
  auto accept = [](QWidget* dialog) {
    dialog->findChild<QDialogButtonBox*>("ButtonsMarkRules")->button(QDialogButtonBox::Ok)->click();
  };
  OnNextDialog("MarkRulesDialog", accept);
  Click("ButtonMarkByRule");
  // Once the hook is reached the worker is held, and the window stays in its running state for the
  // checks below.
  QTRY_VERIFY(reached.load());
  // Meanwhile the window takes no action on the list, and offers Stop.
  QVERIFY(!Tree()->isEnabled());
  QVERIFY(!window_->findChild<QPushButton*>("ButtonMarkByRule")->isEnabled());
  QVERIFY(!window_->findChild<QPushButton*>("ButtonMoveToTrash")->isEnabled());
  QVERIFY(window_->findChild<QPushButton*>("ButtonStopResolve")->isVisible());
  QVERIFY(window_->findChild<QProgressBar*>("ProgressResolve")->isVisible());
  // Stop is clicked while the worker is held and only then released, so the worker sees the stop
  // flag.
  Click("ButtonStopResolve");
  release.store(true);
  WaitForTheMoves();
  QVERIFY2(Status().startsWith("Stopped"), qPrintable(Status()));
  // The marks are as they were before.
  QCOMPARE(Model()->MarkedCount(), 1);
  QCOMPARE(Keep(Bank("Bank B/Lead copy.pch")), QString("move"));
  QCOMPARE(Keep(Bank("Bank B/Pad.pch")), QString("stays"));
  QVERIFY(Tree()->isEnabled());
  QVERIFY(!window_->findChild<QPushButton*>("ButtonStopResolve")->isVisible());

  // Without the hook the next run goes through unheld.
  window_->Resolving()->Workflow().SetWorkerHook(nullptr);
  OnNextDialog("MarkRulesDialog", accept);
  MarkByRule();
  // One patch is kept per group: 1 of the 2 Leads and 2 of the 3 Pads are marked, three in all.
  QVERIFY2(Status().startsWith("Marked 3 patches"), qPrintable(Status()));
}

void ResultsActionsTest::aTargetFolderNotThereYetIsOfferedToBeMade() {
  Search();
  Window();
  Mark(Bank("Bank B/Lead copy.pch"), true);
  // Two levels below a folder that does not exist yet, so the window has to offer to make it.
  const std::string target = dir_->str() + "/moved/new";
  auto chooseTarget = [&](QWidget* dialog) {
    auto* choose = static_cast<QFileDialog*>(dialog);
    // It opens in the search's root, not in the working folder.
    QCOMPARE(QFileInfo(choose->directory().absolutePath()).canonicalFilePath(),
             QFileInfo(QString::fromStdString(dir_->str() + "/bank")).canonicalFilePath());
    choose->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(target));
    static_cast<QDialog*>(choose)->accept();
  };
  QString asked;
  OnNextDialog("DialogMoveToFolder", chooseTarget);
  // The make-folder question comes after the chooser closes; both callbacks are set up before the
  // click.
  OnNextDialog("MessageMakeFolder", [&](QWidget* box) {
    asked = static_cast<QMessageBox*>(box)->text();
    Answer(box, QMessageBox::Cancel);
  });
  Click("ButtonMoveToFolder");
  // The question can come after Click returns, so QTRY waits for it.
  QTRY_VERIFY(!asked.isEmpty());
  QVERIFY2(asked.contains(QString::fromStdString(target) + " does not exist yet"), qPrintable(asked));
  // No: nothing is made, nothing moves.
  QVERIFY(!window_->Resolving()->Running());
  // Not even the parent folder is made.
  QVERIFY(!fs::exists(dir_->str() + "/moved"));
  QVERIFY(Exists(Bank("Bank B/Lead copy.pch")));

  // Yes to making the folder and to the move; the file lands in the new folder under its Bank B
  // path.
  OnNextDialog("DialogMoveToFolder", chooseTarget);
  OnNextDialog("MessageMakeFolder", [&](QWidget* box) { Answer(box, QMessageBox::Yes); });
  OnNextDialog("MessageConfirmMove", [&](QWidget* box) { Answer(box, QMessageBox::Yes); });
  Click("ButtonMoveToFolder");
  // Waits for the move to start or end before waiting for it to finish.
  QTRY_VERIFY(window_->Resolving()->Running() || !window_->Resolving()->LastJournal().empty());
  WaitForTheMoves();
  QVERIFY2(Status().startsWith("Moved 1 patch ("), qPrintable(Status()));
  QCOMPARE(ReadFile(target + "/Bank B/Lead copy.pch"), lead_);
}

// QTEST_MAIN builds the QApplication and runs each private slot between init and cleanup.
QTEST_MAIN(ResultsActionsTest)
#include "results_actions_test.moc"
