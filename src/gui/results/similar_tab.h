// The results window's tab of similar patches: the groups of variants the
// search found within a few lines of one another, each member with its
// distance to the patch its group keeps, the path filter, and the compare
// pane below with the lines in which the selected member differs from the
// patch its group keeps (or two selected members from each other).
// Variants are marked by rule (the newest first) or by hand and moved,
// checked, journalled and undone as duplicates are; a member moves only
// while its bytes are still those the search read.
#pragma once

#include <QWidget>

#include "search_result.h"

class QLabel;
class QLineEdit;
class QSplitter;
class QTreeView;

namespace pchdupes::results {

class DuplicateTreeModel;
class PatchComparePane;
class ResolveActions;

class SimilarTab : public QWidget {
  Q_OBJECT
public:
  explicit SimilarTab(QWidget* parent = nullptr);

  // A new result (app::TakeSimilarResult), with no member marked.
  void ShowResult(app::SearchResult result);
  // The line above the list, as the window's tabs say it.
  void SetModeText(const QString& text);

  DuplicateTreeModel* Groups() const { return groups_; }
  ResolveActions* Resolving() const { return resolve_; }
  PatchComparePane* Pane() const { return pane_; }
  QTreeView* Tree() const { return tree_; }
  bool CanUndo() const;

signals:
  // A line for the window's status.
  void Said(const QString& message);
  // A move or undo started or ended.
  void Busy(bool busy);
  // The list changed (a new result, or members moved away): the title and
  // the line above the list may say other things.
  void TitleChanged();

private:
  void SetBusy(bool busy);
  void ApplyPathFilter();

  DuplicateTreeModel* groups_;
  QLabel* labelMode_ = nullptr;
  QLineEdit* editPathFilter_ = nullptr;
  QLabel* labelShown_ = nullptr;
  QTreeView* tree_ = nullptr;
  QSplitter* splitter_ = nullptr;
  PatchComparePane* pane_ = nullptr;
  ResolveActions* resolve_ = nullptr;
};

}  // namespace pchdupes::results
