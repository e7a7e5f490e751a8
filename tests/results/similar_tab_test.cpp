// The results window's Similar tab over real searches of a small tree of
// variants: the groups and each member's distance to its group's first
// patch, the compare pane on the selection, marking by hand, a move into a
// folder and its undo, and members edited since the search, which stay.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "duplicate_tree_model.h"
#include "mark_rules_dialog.h"
#include "search/search.h"
#include "next_dialog.h"
#include "patch_compare_pane.h"
#include "resolve_actions.h"
#include "results/results_window.h"
#include "similar_tab.h"
#include "test_tree.h"

using pchdupes::TSearch;
using pchdupes::results::DuplicateTreeModel;
using pchdupes::results::SimilarTab;
using pchdupes::testing::Exists;
using pchdupes::testing::OnNextDialog;
using pchdupes::testing::PatchText;
using pchdupes::testing::ReadFile;
using pchdupes::testing::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kLead = PatchText("1 5 3\n", "", "1 1 1 90\n");
// One value turned; and a module more besides.
const std::string kLeadBright = PatchText("1 5 3\n", "", "1 1 1 99\n");
const std::string kLeadMore = PatchText("1 5 3\n2 8 1\n", "", "1 1 1 99\n");
const std::string kPad = PatchText("3 3 3\n4 4 4\n5 5 5\n", "", "7 7 7 7\n8 8 8 8\n");
const std::string kPadSoft = PatchText("3 3 3\n4 4 4\n5 5 5\n", "", "7 7 7 7\n8 8 8 1\n");

}  // namespace

class SimilarTabTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void listsTheGroupsWithEachMembersDistance();
  void aMarkedMemberMovesToAFolderAndUndoPutsItBack();
  void aMemberEditedSinceTheSearchIsRefusedWithTheReason();
  void aSearchThatDidNotLookHasNoSimilarTab();
  void markByRuleKeepsTheNewestAndOnlyUnderTheChosenFolders();
  void spaceTicksOrClearsEverySelectedRow();
  void theFilterAndTheSortWorkOnTheSimilarTab();

private:
  std::string Bank(const std::string& relative) const { return dir_->str() + "/bank/" + relative; }
  void Search(std::size_t lines);
  void Window();
  SimilarTab* Tab() { return window_->Similar(); }
  QTreeView* Tree() { return Tab()->Tree(); }
  DuplicateTreeModel* Model() { return Tab()->Groups(); }
  QModelIndex Member(const std::string& path);
  QString Cell(const std::string& path, int column) { return Member(path).siblingAtColumn(column).data().toString(); }
  bool Mark(const std::string& path) {
    return Model()->setData(Member(path), Qt::Checked, Qt::CheckStateRole);
  }
  QString Status() { return window_->findChild<QLabel*>("LabelStatus")->text(); }
  QString Totals() { return window_->findChild<QLabel*>("LabelTotals")->text(); }
  QString Title() {
    auto* tabs = window_->findChild<QTabWidget*>("TabsResults");
    return tabs->tabText(tabs->indexOf(Tab()));
  }
  // Mark by rule, the dialog answered by `answer` (then Mark).
  void MarkByRule(std::function<void(pchdupes::results::MarkRulesDialog*)> answer);
  QPushButton* Button(const char* name) { return Tab()->findChild<QPushButton*>(QStringLiteral("Similar") + name); }
  // Moves the marked members into `target`, saying yes to the question.
  void MoveInto(const std::string& target);
  // The members of every group in the order shown, each with its distance
  // as the list shows it.
  QStringList Rows();

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<TSearch> search_;
  std::unique_ptr<ResultsWindow> window_;
};

void SimilarTabTest::init() {
  dir_ = std::make_unique<TempDir>();
  dir_->Write("bank/1/Lead.pch", kLead);
  dir_->Write("bank/2/Lead.pch", kLead);  // a copy: one class with the first
  dir_->Write("bank/3/Lead bright.pch", kLeadBright);
  dir_->Write("bank/4/Lead more.pch", kLeadMore);
  dir_->Write("bank/5/Pad.pch", kPad);
  dir_->Write("bank/6/Pad soft.pch", kPadSoft);
  // Saved in that order, a minute apart, so that each group's order and
  // newest patch do not hang on the clock's grain.
  const auto saved = fs::file_time_type::clock::now() - std::chrono::hours(1);
  int minute = 0;
  for (const char* name : {"1/Lead.pch", "2/Lead.pch", "3/Lead bright.pch", "4/Lead more.pch", "5/Pad.pch",
                           "6/Pad soft.pch"})
    fs::last_write_time(Bank(name), saved + std::chrono::minutes(minute++));
  fs::create_directory(dir_->str() + "/reports");
}

void SimilarTabTest::cleanup() {
  window_.reset();
  search_.reset();
  dir_.reset();
}

void SimilarTabTest::Search(std::size_t lines) {
  // The window holds on to the search: a search again is one of the same.
  if (!search_) search_ = std::make_unique<TSearch>();
  search_->Clear();
  search_->SetFilter(pchdupes::TSectionSet(0x0FC0));
  search_->SetReportFolder(dir_->str() + "/reports");
  search_->FindPatches(dir_->str() + "/bank", true);
  search_->CompareAll(false);
  if (lines > 0) search_->FindSimilar(lines);
}

void SimilarTabTest::Window() {
  window_ = std::make_unique<ResultsWindow>(*search_, QString::fromStdString(dir_->str() + "/reports"));
  Tab()->Resolving()->SetJournalFolder(QString::fromStdString(dir_->str() + "/journals"));
  window_->show();
  if (!QTest::qWaitForWindowExposed(window_.get())) qWarning("the results window was not exposed");
}

QModelIndex SimilarTabTest::Member(const std::string& path) {
  for (int g = 0; g < Model()->rowCount(); ++g)
    for (int m = 0; m < Model()->rowCount(Model()->index(g, 0)); ++m) {
      const QModelIndex member = Model()->index(m, 0, Model()->index(g, 0));
      if (member.data(DuplicateTreeModel::PathBytesRole).toByteArray().toStdString() == path) return member;
    }
  return {};
}

QStringList SimilarTabTest::Rows() {
  QStringList rows;
  for (int g = 0; g < Model()->rowCount(); ++g) {
    const QModelIndex group = Model()->index(g, 0);
    for (int m = 0; m < Model()->rowCount(group); ++m) {
      const QModelIndex member = Model()->index(m, 0, group);
      const QString path = member.data(DuplicateTreeModel::PathBytesRole).toString();
      rows << QString::number(g) + ' ' + path.mid(path.indexOf("/bank/") + 6) + ": " +
                  member.siblingAtColumn(DuplicateTreeModel::ReportColumn).data().toString();
    }
  }
  return rows;
}

void SimilarTabTest::MoveInto(const std::string& target) {
  fs::create_directory(target);
  OnNextDialog("DialogMoveToFolder", [target](QWidget* dialog) {
    // Typed in whole: choosing it in the list would race with the
    // dialog's listing of folders, which it reads on a thread of its own.
    auto* choose = static_cast<QFileDialog*>(dialog);
    choose->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(target));
    static_cast<QDialog*>(choose)->accept();
  });
  OnNextDialog("MessageConfirmMove", [](QWidget* box) {
    QCOMPARE(box->windowTitle(), QString("Move similar patches"));
    static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
  });
  Button("ButtonMoveToFolder")->click();
  QTRY_VERIFY_WITH_TIMEOUT(!Tab()->Resolving()->Running() && !Tab()->Resolving()->LastJournal().empty(), 20000);
}

void SimilarTabTest::listsTheGroupsWithEachMembersDistance() {
  Search(2);
  Window();
  auto* tabs = window_->findChild<QTabWidget*>("TabsResults");
  QCOMPARE(tabs->tabText(tabs->indexOf(Tab())), QString("Similar (2)"));
  // Oldest first, each measured from the newest, which the group keeps; the
  // copy of the first Lead beside it, named as one.
  QCOMPARE(Rows(), (QStringList{"0 1/Lead.pch: 2 lines", "0 2/Lead.pch: copy of Lead.pch, 2 lines", "0 3/Lead bright.pch: 1 line",
                                "0 4/Lead more.pch: kept", "1 5/Pad.pch: 1 line", "1 6/Pad soft.pch: kept"}));
  QCOMPARE(Cell(Bank("4/Lead more.pch"), DuplicateTreeModel::ContentColumn), QString("as the search read it"));
  QCOMPARE(Cell(Bank("1/Lead.pch"), DuplicateTreeModel::KeepColumn), QString("stays"));
  QCOMPARE(Cell(Bank("4/Lead more.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QCOMPARE(Model()->headerData(DuplicateTreeModel::ReportColumn, Qt::Horizontal).toString(),
           QString("Lines from the kept"));
  // Variants are marked by rule or by hand.
  QVERIFY(!Button("ButtonMarkByRule")->isHidden());
  QVERIFY(Button("ButtonMarkByRule")->isEnabled());
  QVERIFY(!Button("ButtonMoveToFolder")->isEnabled());
  // A click on a heading sorts within the groups here too: the farthest
  // variants first, then the list's order again.
  Tree()->header()->setSortIndicator(DuplicateTreeModel::ReportColumn, Qt::DescendingOrder);
  QCOMPARE(Rows(), (QStringList{"0 1/Lead.pch: 2 lines", "0 2/Lead.pch: copy of Lead.pch, 2 lines", "0 3/Lead bright.pch: 1 line",
                                "0 4/Lead more.pch: kept", "1 5/Pad.pch: 1 line", "1 6/Pad soft.pch: kept"}));
  Tree()->header()->setSortIndicator(-1, Qt::AscendingOrder);

  // The pane: the member against the kept patch, or two selected against
  // each other.
  auto* pane = Tab()->Pane();
  // The paths whole, as their tooltips give them.
  auto shown = [&](const char* label) {
    const QLabel* shownLabel = pane->findChild<QLabel*>(QStringLiteral("Similar") + label);
    return shownLabel->text() + '\n' + shownLabel->toolTip();
  };
  Tree()->setCurrentIndex(Member(Bank("1/Lead.pch")));
  QTRY_VERIFY(!pane->IsComparing());
  QVERIFY2(shown("LabelA").contains(QString::fromStdString(Bank("4/Lead more.pch"))), qPrintable(shown("LabelA")));
  QVERIFY2(shown("LabelB").contains(QString::fromStdString(Bank("1/Lead.pch"))), qPrintable(shown("LabelB")));
  QVERIFY2(shown("LabelVerdict").startsWith("Not duplicates: 2 of the"), qPrintable(shown("LabelVerdict")));
  Tree()->selectionModel()->select(Member(Bank("3/Lead bright.pch")),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Tree()->selectionModel()->select(Member(Bank("4/Lead more.pch")),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTRY_VERIFY(!pane->IsComparing());
  QVERIFY(shown("LabelA").contains(QString::fromStdString(Bank("3/Lead bright.pch"))));
  QVERIFY2(shown("LabelVerdict").startsWith("Not duplicates: 1 of the"), qPrintable(shown("LabelVerdict")));

  // Within 1 line, Lead more joins through Lead bright, and its distance to
  // the first is still told.
  Search(1);
  window_->Refresh();
  QCOMPARE(Rows(), (QStringList{"0 1/Lead.pch: 2 lines", "0 2/Lead.pch: copy of Lead.pch, 2 lines", "0 3/Lead bright.pch: 1 line",
                                "0 4/Lead more.pch: kept", "1 5/Pad.pch: 1 line", "1 6/Pad soft.pch: kept"}));
}

void SimilarTabTest::aMarkedMemberMovesToAFolderAndUndoPutsItBack() {
  Search(2);
  Window();
  // The group's first patch may go as well, while another stays.
  QVERIFY(Mark(Bank("1/Lead.pch")));
  QVERIFY(Mark(Bank("6/Pad soft.pch")));
  QCOMPARE(Cell(Bank("1/Lead.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("4/Lead more.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QCOMPARE(Cell(Bank("5/Pad.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QVERIFY(!Mark(Bank("5/Pad.pch")));
  QVERIFY2(Status().startsWith("One patch of each group must stay"), qPrintable(Status()));

  const std::string target = dir_->str() + "/moved";
  MoveInto(target);
  QCOMPARE(ReadFile(target + "/1/Lead.pch"), kLead);
  QCOMPARE(ReadFile(target + "/6/Pad soft.pch"), kPadSoft);
  QVERIFY(!Exists(Bank("1/Lead.pch")));
  QVERIFY(Exists(Bank("2/Lead.pch")));
  QVERIFY2(Status().startsWith("Moved 2 patches ("), qPrintable(Status()));
  // The copy left stands for its version; the Pad group is gone with its
  // variant.
  QCOMPARE(Rows(), (QStringList{"0 2/Lead.pch: 2 lines", "0 3/Lead bright.pch: 1 line", "0 4/Lead more.pch: kept"}));
  QVERIFY(window_->CanUndo());
  // The counts follow what is left.
  QCOMPARE(Title(), QString("Similar (1)"));
  QVERIFY2(Totals().startsWith("Patches: 4 "), qPrintable(Totals()));
  // The duplicates' list lost the moved copy too, and its group with it.
  auto* tabs = window_->findChild<QTabWidget*>("TabsResults");
  QCOMPARE(tabs->tabText(0), QString("Duplicates (0)"));

  Button("ButtonUndo")->click();
  QTRY_VERIFY_WITH_TIMEOUT(!Tab()->Resolving()->Running() && !Tab()->CanUndo(), 20000);
  QCOMPARE(ReadFile(Bank("1/Lead.pch")), kLead);
  QCOMPARE(ReadFile(Bank("6/Pad soft.pch")), kPadSoft);
  QVERIFY(!Exists(target + "/1/Lead.pch"));
  QVERIFY2(Status().startsWith("Put back 2 patches"), qPrintable(Status()));
  QCOMPARE(Rows(), (QStringList{"0 1/Lead.pch: 2 lines", "0 2/Lead.pch: copy of Lead.pch, 2 lines", "0 3/Lead bright.pch: 1 line",
                                "0 4/Lead more.pch: kept", "1 5/Pad.pch: kept", "1 6/Pad soft.pch: 1 line"}));
  QCOMPARE(tabs->tabText(0), QString("Duplicates (1)"));
  QVERIFY2(Totals().startsWith("Patches: 6 "), qPrintable(Totals()));
}

void SimilarTabTest::aMemberEditedSinceTheSearchIsRefusedWithTheReason() {
  Search(2);
  Window();
  // Edited in its notes only: the same sound, but no longer the file the
  // search read.
  dir_->Write("bank/3/Lead bright.pch", kLeadBright + "[Notes]\nlouder\n[/Notes]\n");
  QVERIFY(!Mark(Bank("3/Lead bright.pch")));
  QVERIFY2(Status().contains("3/Lead bright.pch has changed since the search read it; it stays."),
           qPrintable(Status()));
  QCOMPARE(Cell(Bank("3/Lead bright.pch"), DuplicateTreeModel::KeepColumn), QString("stays (changed)"));
  QCOMPARE(Cell(Bank("3/Lead bright.pch"), DuplicateTreeModel::ContentColumn), QString("changed since the search"));

  // Marked while it was as read, edited before the move: the move looks
  // again and leaves it, saying why.
  QVERIFY(Mark(Bank("4/Lead more.pch")));
  dir_->Write("bank/4/Lead more.pch", kLeadMore + "\n");
  const std::string target = dir_->str() + "/moved";
  MoveInto(target);
  QVERIFY(Exists(Bank("4/Lead more.pch")));
  QVERIFY(!Exists(target + "/4/Lead more.pch"));
  QVERIFY2(Status().contains("0 patches") || Status().contains("1 skipped"), qPrintable(Status()));
  QMessageBox* summary = nullptr;
  QTRY_VERIFY((summary = window_->findChild<QMessageBox*>("MessageResolveSummary")) != nullptr);
  QVERIFY2(summary->detailedText().contains(QString::fromStdString(Bank("4/Lead more.pch")) +
                                            ": it has changed since the search read it"),
           qPrintable(summary->detailedText()));
  summary->close();
}

void SimilarTabTest::aSearchThatDidNotLookHasNoSimilarTab() {
  Search(0);
  Window();
  auto* tabs = window_->findChild<QTabWidget*>("TabsResults");
  QVERIFY(!tabs->isTabVisible(tabs->indexOf(Tab())));
  QVERIFY(Rows().isEmpty());
  // Duplicates are what there is to see.
  QCOMPARE(tabs->currentIndex(), 0);
}

void SimilarTabTest::MarkByRule(std::function<void(pchdupes::results::MarkRulesDialog*)> answer) {
  OnNextDialog("MarkRulesDialog", [answer](QWidget* dialog) {
    answer(static_cast<pchdupes::results::MarkRulesDialog*>(dialog));
    dialog->findChild<QDialogButtonBox*>("ButtonsMarkRules")->button(QDialogButtonBox::Ok)->click();
  });
  Button("ButtonMarkByRule")->click();
  QTRY_VERIFY_WITH_TIMEOUT(!Tab()->Resolving()->Running(), 20000);
}

void SimilarTabTest::markByRuleKeepsTheNewestAndOnlyUnderTheChosenFolders() {
  // Saved in this order, the Pad before its soft version.
  const auto now = fs::file_time_type::clock::now();
  int age = 10;
  for (const char* name : {"1/Lead.pch", "2/Lead.pch", "3/Lead bright.pch", "5/Pad.pch", "6/Pad soft.pch",
                           "4/Lead more.pch"})
    fs::last_write_time(Bank(name), now - std::chrono::hours(age--));
  Search(2);
  Window();
  QStringList offered;
  MarkByRule([&offered](pchdupes::results::MarkRulesDialog* dialog) {
    auto* rules = dialog->findChild<QListWidget*>("ListRules");
    for (int row = 0; row < rules->count(); ++row)
      if (rules->item(row)->checkState() == Qt::Checked) offered << rules->item(row)->text();
  });
  // The newest is offered on this tab, and chosen.
  QCOMPARE(offered, QStringList{"The newest (last modified)"});
  QCOMPARE(Cell(Bank("1/Lead.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("3/Lead bright.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("4/Lead more.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QCOMPARE(Cell(Bank("2/Lead.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("5/Pad.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("6/Pad soft.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QVERIFY2(Status().startsWith("Marked 4 patches to be moved"), qPrintable(Status()));
  QCOMPARE(Rows(), (QStringList{"0 1/Lead.pch: 2 lines", "0 2/Lead.pch: copy of Lead.pch, 2 lines", "0 3/Lead bright.pch: 1 line",
                                "0 4/Lead more.pch: kept", "1 5/Pad.pch: 1 line", "1 6/Pad soft.pch: kept"}));

  // Limited to folder 3: only what lies there is marked; the rest stays.
  MarkByRule([this](pchdupes::results::MarkRulesDialog* dialog) {
    dialog->AddOnlyUnderFolder(QString::fromStdString(Bank("3")));
  });
  QCOMPARE(Cell(Bank("1/Lead.pch"), DuplicateTreeModel::KeepColumn), QString("stays"));
  QCOMPARE(Cell(Bank("3/Lead bright.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("4/Lead more.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QCOMPARE(Cell(Bank("5/Pad.pch"), DuplicateTreeModel::KeepColumn), QString("stays"));
  // A mark by hand that makes another the kept patch: the distances are
  // measured from it.
  QVERIFY(Mark(Bank("4/Lead more.pch")));
  QCOMPARE(Cell(Bank("1/Lead.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QCOMPARE(Cell(Bank("4/Lead more.pch"), DuplicateTreeModel::ReportColumn), QString("2 lines"));
  QCOMPARE(Cell(Bank("2/Lead.pch"), DuplicateTreeModel::ReportColumn), QString("copy of Lead.pch"));
  QVERIFY2(Status().startsWith("Marked 1 patch to be moved"), qPrintable(Status()));
  // What was chosen is offered again.
  QStringList onlyUnder;
  MarkByRule([&onlyUnder](pchdupes::results::MarkRulesDialog* dialog) {
    for (const std::string& folder : dialog->OnlyUnder()) onlyUnder << QString::fromStdString(folder);
  });
  QCOMPARE(onlyUnder, QStringList{QString::fromStdString(Bank("3"))});
}

void SimilarTabTest::spaceTicksOrClearsEverySelectedRow() {
  Search(2);
  Window();
  Tree()->setFocus();
  Tree()->setCurrentIndex(Member(Bank("3/Lead bright.pch")));
  Tree()->selectionModel()->select(Member(Bank("4/Lead more.pch")),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  Tree()->selectionModel()->select(Member(Bank("6/Pad soft.pch")),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(Tree(), Qt::Key_Space);
  QCOMPARE(Cell(Bank("3/Lead bright.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("4/Lead more.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("6/Pad soft.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QVERIFY(Button("ButtonMoveToFolder")->isEnabled());
  QTest::keyClick(Tree(), Qt::Key_Space);
  QCOMPARE(Cell(Bank("3/Lead bright.pch"), DuplicateTreeModel::KeepColumn), QString("stays"));
  QCOMPARE(Cell(Bank("4/Lead more.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QCOMPARE(Cell(Bank("6/Pad soft.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QVERIFY(!Button("ButtonMoveToFolder")->isEnabled());

  // A whole group: its last one stays, and the status says why.
  Tree()->selectionModel()->select(Member(Bank("5/Pad.pch")),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Tree()->selectionModel()->select(Member(Bank("6/Pad soft.pch")),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(Tree(), Qt::Key_Space);
  QCOMPARE(Cell(Bank("5/Pad.pch"), DuplicateTreeModel::KeepColumn), QString("move"));
  QCOMPARE(Cell(Bank("6/Pad soft.pch"), DuplicateTreeModel::KeepColumn), QString("keep"));
  QVERIFY2(Status().startsWith("One patch of each group must stay"), qPrintable(Status()));
}

void SimilarTabTest::theFilterAndTheSortWorkOnTheSimilarTab() {
  Search(2);
  Window();
  auto* filter = Tab()->findChild<QLineEdit*>("SimilarEditFilter");
  QVERIFY(filter != nullptr);
  QTest::keyClicks(filter, "SOFT");
  QCOMPARE(Rows(), (QStringList{"0 5/Pad.pch: 1 line", "0 6/Pad soft.pch: kept"}));
  QCOMPARE(Tab()->findChild<QLabel*>("SimilarLabelShown")->text(), QString("1 of 2 groups"));
  QVERIFY(Member(Bank("6/Pad soft.pch")).data(DuplicateTreeModel::MatchesPathFilterRole).toBool());
  // The duplicates' filter is its own.
  QVERIFY(window_->findChild<QLineEdit*>("EditFilter")->text().isEmpty());
  filter->clear();
  QCOMPARE(Rows().size(), 6);
  QVERIFY(Tab()->findChild<QLabel*>("SimilarLabelShown")->text().isEmpty());

  // By folder, down: within each group.
  Tree()->header()->setSortIndicator(DuplicateTreeModel::FolderColumn, Qt::DescendingOrder);
  QCOMPARE(Rows(), (QStringList{"0 4/Lead more.pch: kept", "0 3/Lead bright.pch: 1 line",
                                "0 2/Lead.pch: copy of Lead.pch, 2 lines", "0 1/Lead.pch: 2 lines",
                                "1 6/Pad soft.pch: kept", "1 5/Pad.pch: 1 line"}));
  // A new result empties the filter.
  QTest::keyClicks(filter, "pad");
  window_->Refresh();
  QVERIFY(filter->text().isEmpty());
  QCOMPARE(Rows().size(), 6);
}

QTEST_MAIN(SimilarTabTest)
#include "similar_tab_test.moc"
