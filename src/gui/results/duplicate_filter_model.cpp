/*
 * Shows the duplicate tree through a filter and a sort of its own: groups the shared table's path
 * filter leaves on show become top-level rows, and each group's members appear in the table's sort
 * order. Narrow hands the filter text to the table, and Order sorts the table and rebuilds two
 * maps between row positions. Both run inside a model reset, whether the tree resets or this model
 * changes its text or sort. Index internal ids use the same scheme as the tree, so a member index
 * alone says which shown group it belongs to.
 */
#include "duplicate_filter_model.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <string_view>

#include "desktop_paths.h"
#include "duplicate_tree_model.h"

namespace pchdupes::results {

namespace {

// A group row's internal id; a member row's is its group's row plus one.
constexpr quintptr kGroupRowId = 0;

}  // namespace

DuplicateFilterModel::DuplicateFilterModel(QObject* parent) : QAbstractProxyModel(parent) {}

// Call once before use: each call adds another set of connections. The tree's resets are wrapped
// in resets of this model, with the filter text applied again and the order rebuilt, so the text
// outlives a new result.
void DuplicateFilterModel::SetTree(DuplicateTreeModel* tree) {
  beginResetModel();
  tree_ = tree;
  QAbstractProxyModel::setSourceModel(tree);
  connect(tree, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(tree, &QAbstractItemModel::modelReset, this, [this] {
    Narrow();
    Order();
    endResetModel();
  });
  connect(tree, &QAbstractItemModel::dataChanged, this, &DuplicateFilterModel::SourceDataChanged);
  Narrow();
  Order();
  endResetModel();
}

void DuplicateFilterModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                             const QList<int>& roles) {
  // A negative row from RowOfGroup means the group is not on show, so that change is not passed
  // on.
  if (!topLeft.isValid() || !bottomRight.isValid()) return;
  const QModelIndex sourceGroup = topLeft.parent();
  if (!sourceGroup.isValid()) {
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
      const int shown = tree_->Shared().RowOfGroup(static_cast<std::size_t>(row));
      if (shown >= 0) emit dataChanged(index(shown, topLeft.column()), index(shown, bottomRight.column()), roles);
    }
    return;
  }
  // Rows within a group may be in another order here: the whole group.
  const QModelIndex group = mapFromSource(sourceGroup);
  if (!group.isValid()) return;
  const int rows = rowCount(group);
  if (rows > 0)
    emit dataChanged(index(0, topLeft.column(), group), index(rows - 1, bottomRight.column(), group), roles);
}

void DuplicateFilterModel::sort(int column, Qt::SortOrder order) {
  // Persistent indexes, such as the selection, are mapped to the source before the reorder and
  // mapped back afterwards, so they stay with the same members.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList sources;
  sources.reserve(before.size());
  for (const QModelIndex& index : before) sources.append(mapToSource(index));
  sortColumn_ = column;
  sortOrder_ = order;
  Order();
  QModelIndexList after;
  after.reserve(sources.size());
  for (const QModelIndex& source : sources) after.append(mapFromSource(source));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Both vectors are indexed by flat member position, which is the group's start plus a row.
// Example: a group starting at 10 with three members, which the table orders as 12, 10, 11, gives
// sourceRow_[10..12] = 2, 0, 1 and rowOfSource_[12] = 0, [10] = 1, [11] = 2. Without a tree the
// vectors are emptied.
void DuplicateFilterModel::Order() {
  const std::size_t members = tree_ ? tree_->Groups().members.size() : 0;
  sourceRow_.resize(members);
  rowOfSource_.resize(members);
  if (!tree_) return;
  const app::ResultGroups& groups = tree_->Groups();
  // The table sorts; here its order becomes the tree's rows.
  app::ResultTable& table = tree_->Table();
  // Sorting the table also reorders it for the tree, because both use the same table.
  if (sortColumn_ >= 0)
    table.SortBy(static_cast<app::ResultColumn>(sortColumn_), sortOrder_ == Qt::AscendingOrder);
  else
    table.SortBy(std::nullopt);
  for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
    const std::size_t first = groups.starts[g];
    for (std::size_t r = 0; r < groups.GroupSize(g); ++r) {
      const std::size_t member = table.MemberAt(g, r);
      sourceRow_[first + r] = static_cast<int>(member - first);
      rowOfSource_[member] = static_cast<int>(r);
    }
  }
}

void DuplicateFilterModel::SetFilterText(const QString& text) {
  // The same text again causes no reset, so repeated edits of the same value do not make the view
  // rebuild.
  if (text == text_) return;
  beginResetModel();
  text_ = text;
  Narrow();
  endResetModel();
}

void DuplicateFilterModel::Narrow() {
  // The shared model matches; the text stays with it through a new list.
  if (tree_) tree_->Table().SetPathFilter(text_.toStdString());
}

const std::vector<int>& DuplicateFilterModel::ShownGroups() const {
  // With no tree there are no groups, so the view sees an empty model.
  static const std::vector<int> kNone;
  return tree_ ? tree_->Shared().ShownGroups() : kNone;
}

bool DuplicateFilterModel::ShowsGroup(qsizetype g) const {
  return tree_ && g >= 0 && tree_->Shared().ShowsGroup(static_cast<std::size_t>(g));
}

qsizetype DuplicateFilterModel::MatchCount() const {
  return tree_ ? static_cast<qsizetype>(tree_->Shared().MatchCount()) : 0;
}

QModelIndex DuplicateFilterModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= DuplicateTreeModel::ColumnCount) return {};
  if (!parent.isValid())
    return row < static_cast<int>(ShownGroups().size()) ? createIndex(row, column, kGroupRowId) : QModelIndex();
  // Only column 0 of a group row has children, as is usual for tree views.
  if (parent.internalId() != kGroupRowId || parent.column() != 0) return {};
  if (row >= rowCount(parent)) return {};
  // A member's id is its group's row plus one, so 0 is left free to mark group rows.
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex DuplicateFilterModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kGroupRowId) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupRowId);
}

int DuplicateFilterModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(ShownGroups().size());
  if (parent.column() != 0 || parent.internalId() != kGroupRowId) return 0;
  // The row is the group's position among those on show; ShownGroups turns it into the group's
  // number.
  return static_cast<int>(tree_->Groups().GroupSize(static_cast<std::size_t>(ShownGroups()[static_cast<std::size_t>(parent.row())])));
}

int DuplicateFilterModel::columnCount(const QModelIndex&) const { return DuplicateTreeModel::ColumnCount; }

bool DuplicateFilterModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QModelIndex DuplicateFilterModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid() || !tree_) return {};
  // The shown group's number is used as the row in the tree.
  if (proxyIndex.internalId() == kGroupRowId)
    return tree_->index(ShownGroups()[static_cast<std::size_t>(proxyIndex.row())], proxyIndex.column());
  const int group = ShownGroups()[static_cast<std::size_t>(proxyIndex.internalId() - 1)];
  // The member's row in the tree is read from sourceRow_ at the group's start plus the row shown
  // here.
  const int row = sourceRow_[tree_->Groups().starts[static_cast<std::size_t>(group)] + static_cast<std::size_t>(proxyIndex.row())];
  return tree_->index(row, proxyIndex.column(), tree_->index(group, 0));
}

QModelIndex DuplicateFilterModel::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid() || !tree_) return {};
  const QModelIndex sourceGroup = sourceIndex.parent();
  if (!sourceGroup.isValid()) {
    // A group the filter hides has no row here, so its index maps to an invalid one.
    const int row = tree_->Shared().RowOfGroup(static_cast<std::size_t>(sourceIndex.row()));
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column(), kGroupRowId);
  }
  const int groupRow = tree_->Shared().RowOfGroup(static_cast<std::size_t>(sourceGroup.row()));
  if (groupRow < 0) return {};
  const int row = rowOfSource_[tree_->Groups().starts[static_cast<std::size_t>(sourceGroup.row())] + static_cast<std::size_t>(sourceIndex.row())];
  return createIndex(row, sourceIndex.column(), static_cast<quintptr>(groupRow) + 1);
}

bool DuplicateFilterModel::Matches(const QModelIndex& proxyIndex) const {
  // Without a filter text nothing matches, and a group row never matches by itself.
  if (text_.isEmpty() || proxyIndex.internalId() == kGroupRowId) return false;
  const int group = ShownGroups()[static_cast<std::size_t>(proxyIndex.internalId() - 1)];
  const std::size_t first = tree_->Groups().starts[static_cast<std::size_t>(group)];
  return tree_->Shared().MatchesPathFilter(
      first + static_cast<std::size_t>(sourceRow_[first + static_cast<std::size_t>(proxyIndex.row())]));
}

QVariant DuplicateFilterModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == MatchesFilterRole) return Matches(index);
  // A match is marked in bold on a tint of the selection colour, which
  // reads on light and dark themes alike.
  if (role == Qt::FontRole && Matches(index)) {
    QFont font;
    font.setBold(true);
    return font;
  }
  if (role == Qt::BackgroundRole && Matches(index)) {
    QColor tint = QGuiApplication::palette().color(QPalette::Highlight);
    // An alpha of 48 out of 255 gives a light tint of the highlight colour.
    tint.setAlpha(48);
    return QBrush(tint);
  }
  // Other roles are read from the tree through mapToSource.
  return QAbstractProxyModel::data(index, role);
}

Qt::ItemFlags DuplicateFilterModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractProxyModel::flags(index);
  // A member is a leaf: the view then spares it the bookkeeping of rows
  // that may be opened.
  if (index.isValid() && index.internalId() != kGroupRowId) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

}  // namespace pchdupes::results
