#include "duplicate_filter_model.h"

#include "duplicate_tree_model.h"

namespace pchdupes::results {

DuplicateFilterModel::DuplicateFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
  // A group is kept for its matching members.
  setRecursiveFilteringEnabled(true);
  setFilterKeyColumn(DuplicateTreeModel::PathColumn);
}

void DuplicateFilterModel::SetFilterText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  invalidateFilter();
}

bool DuplicateFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (text_.isEmpty()) return true;
  if (!sourceParent.isValid()) return false;
  const QModelIndex member = sourceModel()->index(sourceRow, DuplicateTreeModel::PathColumn, sourceParent);
  return member.data(Qt::DisplayRole).toString().contains(text_, Qt::CaseInsensitive);
}

}  // namespace pchdupes::results
