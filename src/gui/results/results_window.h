// The results window: the duplicate groups of the last run in a filterable
// tree, the files that failed to load, the totals and where the reports are.
// It shows the search's result data as taken by the last Refresh (or the
// constructor) and opens, shows and copies paths through the desktop. A
// pane below the tree shows how the selected patch differs from the one its
// group keeps (or two selected patches from each other), and the marks and
// buttons of ResolveActions move the marked duplicates away. A tab of its
// own (SimilarTab) shows the similar patches, when the search looked for
// them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "result_tabs.h"
#include "search_result.h"

class QAction;
class QHBoxLayout;
class QHideEvent;
class QShowEvent;
class QSplitter;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace pchdupes {
class TSearch;
namespace results {
class DuplicateTreeModel;
class ErrorListModel;
class PatchComparePane;
class ResolveActions;
class SimilarTab;
}  // namespace results
}  // namespace pchdupes

class ResultsWindow : public QWidget, private pchdupes::app::ResultTabsView {
  Q_OBJECT
public:
  // The search must outlive the window. `reportFolder` is where the run
  // wrote its reports; when empty, the search's own report folder is shown.
  ResultsWindow(const pchdupes::TSearch& search, const QString& reportFolder, QWidget* parent = nullptr);

  // Where the next result's reports are; shown with the next Refresh.
  void SetReportFolder(const QString& folder) { reportFolder_ = folder; }
  // Takes the search's result after a new run. The filter is emptied: its
  // text was meant for the last result and would hide parts of this one.
  void Refresh();
  // The same for a result taken elsewhere (the benchmark's made-up ones):
  // the duplicates and the similar patches.
  void ShowResult(pchdupes::app::SearchResult result, pchdupes::app::SearchResult similar = {});

  pchdupes::results::ResolveActions* Resolving() const { return resolve_; }
  pchdupes::results::SimilarTab* Similar() const { return similar_; }
  // Whether Undo would put back a move; the main window keeps the way here
  // open for it whatever a later search finds.
  bool CanUndo() const;

protected:
  // Ctrl+C on the list copies the member's whole path, not the cell's text.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The splitter's place: two thirds for the list at first, then where the
  // user left it, in this window and the next.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void BuildDuplicatesTab(QWidget* tab);
  QHBoxLayout* BuildFilterRow(QWidget* tab);
  void BuildGroupTree(QWidget* tab);
  // The pane in the scroll area that holds it.
  QWidget* BuildComparePane(QWidget* tab);
  // Open, Show in folder, Copy path and Compare on the current member.
  void BuildMemberActions();
  void BuildErrorsTab(QWidget* tab);
  void ShowTexts();
  void ShowTabs(const std::vector<pchdupes::app::ResultTab>& tabs, const std::vector<std::string>& titles) override;
  QWidget* TabWidget(pchdupes::app::ResultTab tab) const;
  void ApplyPathFilter();
  // "N of M groups" while a filter is set.
  void ShowCount();
  void ExpandAll();
  void CollapseAll();
  void UpdateActions();
  // "Compare ...": the two selected patches, or the one selected and a file
  // the user picks, in a window of their own.
  void CompareInWindow();
  void SetBusy(bool busy);

  // The path bytes of the current member or failed file; empty if none.
  QByteArray CurrentMember() const;
  QByteArray CurrentError() const;

  void OpenPath(const QByteArray& path);
  void ShowInFolder(const QByteArray& path);
  void CopyPath(const QByteArray& path);
  void OpenReportFolder();
  void OpenOnDesktop(const QByteArray& path, const QString& done, const QString& failed);
  void Say(const QString& message);

  const pchdupes::TSearch& search_;
  QString reportFolder_;

  pchdupes::results::DuplicateTreeModel* groups_;
  pchdupes::results::ErrorListModel* errors_;
  pchdupes::results::ErrorListModel* unreadable_;

  QTabWidget* tabs_ = nullptr;
  QWidget* duplicatesTab_ = nullptr;
  QWidget* errorsTab_ = nullptr;
  // Which tabs there are, their titles and the lines above the lists.
  std::unique_ptr<pchdupes::app::ResultTabs> resultTabs_;
  QLabel* labelMode_ = nullptr;
  QLineEdit* editPathFilter_ = nullptr;
  QLabel* labelShown_ = nullptr;
  QTreeView* tree_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QLabel* labelErrorsMode_ = nullptr;
  QListView* listErrors_ = nullptr;
  QLabel* labelUnreadable_ = nullptr;
  QListView* listUnreadable_ = nullptr;
  QLabel* labelTotals_ = nullptr;
  QLabel* labelReportFolder_ = nullptr;
  QLabel* labelStatus_ = nullptr;
  pchdupes::results::PatchComparePane* pane_ = nullptr;
  pchdupes::results::ResolveActions* resolve_ = nullptr;
  pchdupes::results::SimilarTab* similar_ = nullptr;

  QAction* actionOpen_ = nullptr;
  QAction* actionShowInFolder_ = nullptr;
  QAction* actionCopyPath_ = nullptr;
  QAction* actionCompare_ = nullptr;
  QAction* actionErrorShowInFolder_ = nullptr;
  QAction* actionErrorCopyPath_ = nullptr;

  // The user's last choice of Expand all or Collapse all, kept through the
  // filter's steps.
  bool allExpanded_ = false;
  bool splitterPlaced_ = false;
};
