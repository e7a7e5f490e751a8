#include "group_tree_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "duplicate_tree_model.h"
#include "patch_compare_pane.h"

namespace pchdupes::results {

namespace {

// Folders are shown elided from the left, so that the part nearest the file,
// which tells folders apart, stays in sight.
class ElideLeftDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideLeft;
  }
};

// Space ticks every selected member at once, not only the current row's
// box as the view's own handling would.
class SpaceTicksSelection : public QObject {
public:
  SpaceTicksSelection(QTreeView* tree, DuplicateTreeModel* model) : QObject(tree), tree_(tree), model_(model) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != tree_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
    QModelIndexList rows = tree_->selectionModel()->selectedRows(DuplicateTreeModel::PathColumn);
    if (rows.isEmpty() && tree_->currentIndex().isValid())
      rows.append(tree_->currentIndex().siblingAtColumn(DuplicateTreeModel::PathColumn));
    model_->TickRows(rows);
    return true;
  }

private:
  QTreeView* tree_;
  DuplicateTreeModel* model_;
};

}  // namespace

void SetUpGroupTree(QTreeView& tree) {
  // Equal rows let the view place any row without measuring the others.
  tree.setUniformRowHeights(true);
  tree.setAlternatingRowColors(true);
  tree.setAllColumnsShowFocus(true);
  // Two members picked with Ctrl are compared with each other.
  tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree.setSelectionBehavior(QAbstractItemView::SelectRows);
  tree.setMinimumHeight(6 * tree.fontMetrics().height());
  tree.header()->setStretchLastSection(true);
  tree.setTextElideMode(Qt::ElideRight);
  tree.setItemDelegateForColumn(DuplicateTreeModel::FolderColumn, new ElideLeftDelegate(&tree));
  const auto columnWidth = [&tree](const char* sample) {
    return tree.fontMetrics().horizontalAdvance(QString::fromLatin1(sample));
  };
  tree.setColumnWidth(DuplicateTreeModel::PathColumn, columnWidth("3 patches: A longish patch name.pch") + 40);
  tree.setColumnWidth(DuplicateTreeModel::FolderColumn, columnWidth("/home/someone/patches/Bank 12/Sub"));
  tree.setColumnWidth(DuplicateTreeModel::KeepColumn, columnWidth("keep (protected)") + 16);
  tree.setColumnWidth(DuplicateTreeModel::SizeColumn, columnWidth("1023.9 KiB") + 16);
  tree.setColumnWidth(DuplicateTreeModel::ModifiedColumn, columnWidth("2026-12-31 23:59:59") + 16);
  tree.setColumnWidth(DuplicateTreeModel::ContentColumn, columnWidth("changed since the search") + 16);
  // Sorted within the groups by a click on a column's heading; the list's
  // own order until then.
  tree.header()->setSortIndicator(-1, Qt::AscendingOrder);
  tree.header()->setSortIndicatorShown(true);
  tree.header()->setSectionsClickable(true);
  QObject::connect(tree.header(), &QHeaderView::sortIndicatorChanged, tree.model(),
                   [model = tree.model()](int column, Qt::SortOrder order) { model->sort(column, order); });
  if (auto* groups = qobject_cast<DuplicateTreeModel*>(tree.model()))
    tree.installEventFilter(new SpaceTicksSelection(&tree, groups));
}

QList<QByteArray> SelectedMembers(const QTreeView* tree) {
  QList<QByteArray> members;
  for (const QModelIndex& row : tree->selectionModel()->selectedRows(DuplicateTreeModel::PathColumn)) {
    const QByteArray path = row.data(DuplicateTreeModel::PathBytesRole).toByteArray();
    if (!path.isEmpty()) members.append(path);
  }
  return members;
}

QSplitter* TreeAbovePane(QTreeView* tree, QWidget* pane, const QString& objectName, QWidget* parent) {
  auto* splitter = new QSplitter(Qt::Vertical, parent);
  splitter->setObjectName(objectName);
  splitter->addWidget(tree);
  splitter->addWidget(pane);
  splitter->setChildrenCollapsible(false);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  return splitter;
}

void OpenGroups(QTreeView& tree) {
  // Not QTreeView::expandAll: it keeps a persistent index for every row it
  // lays out, members too, and the model's hash of a member's index is much
  // the same for every group, so at 200,000 patches it takes minutes. This
  // marks just the groups open and lays the view out once.
  tree.expandRecursively(QModelIndex(), 1);
}

void CompareSelection(const QTreeView* tree, DuplicateTreeModel& groups, PatchComparePane& pane) {
  const QList<QByteArray> members = SelectedMembers(tree);
  const TSectionSet sections = groups.Shared().Sections();
  if (members.size() == 2) return pane.Compare(members[0], members[1], sections);
  const QModelIndex current = tree->currentIndex();
  if (members.size() > 2 || !current.isValid()) return pane.Clear();
  const auto [kept, other] = groups.ComparedFor(current);
  pane.Compare(kept, other, sections);
}

}  // namespace pchdupes::results
