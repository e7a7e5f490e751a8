#include "duplicate_filter_model.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <numeric>
#include <string_view>

#include "desktop_paths.h"
#include "duplicate_tree_model.h"

namespace pchdupes::results {

namespace {

// A group row's internal id; a member row's is its group's row plus one.
constexpr quintptr kGroupRowId = 0;

// The text a path is matched by: as shown, case folded, in UTF-8. Most
// paths are ASCII, and folding those needs no detour through QString.
void AppendFolded(QByteArray& out, const QByteArray& path) {
  const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    out += DisplayPath(path).toCaseFolded().toUtf8();
    return;
  }
  for (const char c : path) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

DuplicateFilterModel::DuplicateFilterModel(QObject* parent) : QAbstractProxyModel(parent) {}

void DuplicateFilterModel::SetTree(DuplicateTreeModel* tree) {
  beginResetModel();
  tree_ = tree;
  QAbstractProxyModel::setSourceModel(tree);
  connect(tree, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(tree, &QAbstractItemModel::modelReset, this, [this] {
    FoldPaths();
    Narrow();
    Order();
    endResetModel();
  });
  connect(tree, &QAbstractItemModel::dataChanged, this, &DuplicateFilterModel::SourceDataChanged);
  FoldPaths();
  Narrow();
  Order();
  endResetModel();
}

void DuplicateFilterModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                             const QList<int>& roles) {
  if (!topLeft.isValid() || !bottomRight.isValid()) return;
  const QModelIndex sourceGroup = topLeft.parent();
  if (!sourceGroup.isValid()) {
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
      const int shown = rowOfGroup_[static_cast<std::size_t>(row)];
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

void DuplicateFilterModel::Order() {
  const ResultSnapshot* result = tree_ ? &tree_->Result() : nullptr;
  const qsizetype members = result ? result->Members.size() : 0;
  sourceRow_.resize(static_cast<std::size_t>(members));
  rowOfSource_.resize(static_cast<std::size_t>(members));
  for (qsizetype g = 0; result && g < result->GroupCount(); ++g) {
    const auto first = sourceRow_.begin() + result->Starts[g];
    const auto last = sourceRow_.begin() + result->Starts[g + 1];
    std::iota(first, last, 0);
    if (sortColumn_ >= 0) {
      const QModelIndex group = tree_->index(static_cast<int>(g), 0);
      auto key = [&](int row) { return tree_->index(row, sortColumn_, group).data(DuplicateTreeModel::SortRole); };
      std::stable_sort(first, last, [&](int a, int b) {
        const QPartialOrdering order = QVariant::compare(key(a), key(b));
        return sortOrder_ == Qt::AscendingOrder ? order == QPartialOrdering::Less : order == QPartialOrdering::Greater;
      });
    }
    for (qsizetype r = 0; r < result->GroupSize(g); ++r)
      rowOfSource_[static_cast<std::size_t>(result->Starts[g] + sourceRow_[static_cast<std::size_t>(result->Starts[g] + r)])] =
          static_cast<int>(r);
  }
}

void DuplicateFilterModel::SetFilterText(const QString& text) {
  if (text == text_) return;
  beginResetModel();
  text_ = text;
  Narrow();
  endResetModel();
}

void DuplicateFilterModel::FoldPaths() {
  folded_.clear();
  foldedStarts_.clear();
  if (!tree_) return;
  const QList<QByteArray>& members = tree_->Result().Members;
  qsizetype bytes = 0;
  for (const QByteArray& path : members) bytes += path.size() + 1;
  folded_.reserve(bytes);
  foldedStarts_.reserve(static_cast<std::size_t>(members.size()) + 1);
  for (const QByteArray& path : members) {
    foldedStarts_.push_back(folded_.size());
    AppendFolded(folded_, path);
    folded_ += '\0';
  }
  foldedStarts_.push_back(folded_.size());
}

void DuplicateFilterModel::Narrow() {
  const qsizetype groups = tree_ ? tree_->Result().GroupCount() : 0;
  const qsizetype members = static_cast<qsizetype>(foldedStarts_.empty() ? 0 : foldedStarts_.size() - 1);
  shownGroups_.clear();
  rowOfGroup_.assign(static_cast<std::size_t>(groups), -1);
  matches_.assign(static_cast<std::size_t>(members), false);
  matchCount_ = 0;

  if (!text_.isEmpty()) {
    const QByteArray needleBytes = text_.toCaseFolded().toUtf8();
    const std::string_view needle(needleBytes.constData(), static_cast<std::size_t>(needleBytes.size()));
    const std::string_view haystack(folded_.constData(), static_cast<std::size_t>(folded_.size()));
    // One pass over the buffer: after a hit the search goes on at the next
    // member, so each member is looked at once.
    std::size_t from = 0;
    while (from < haystack.size()) {
      const std::size_t hit = haystack.find(needle, from);
      if (hit == std::string_view::npos) break;
      const auto next = std::upper_bound(foldedStarts_.begin(), foldedStarts_.end(), static_cast<qsizetype>(hit));
      const auto member = static_cast<std::size_t>(next - foldedStarts_.begin() - 1);
      // A hit that runs over the member's end spans two paths.
      if (static_cast<qsizetype>(hit + needle.size()) < *next) {
        matches_[member] = true;
        ++matchCount_;
      }
      from = static_cast<std::size_t>(*next);
    }
  }

  const ResultSnapshot* result = tree_ ? &tree_->Result() : nullptr;
  for (qsizetype g = 0; g < groups; ++g) {
    bool shown = text_.isEmpty();
    for (qsizetype i = result->Starts[g]; !shown && i < result->Starts[g + 1]; ++i)
      shown = matches_[static_cast<std::size_t>(i)];
    if (!shown) continue;
    rowOfGroup_[static_cast<std::size_t>(g)] = static_cast<int>(shownGroups_.size());
    shownGroups_.push_back(static_cast<int>(g));
  }
}

QModelIndex DuplicateFilterModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= DuplicateTreeModel::ColumnCount) return {};
  if (!parent.isValid())
    return row < static_cast<int>(shownGroups_.size()) ? createIndex(row, column, kGroupRowId) : QModelIndex();
  if (parent.internalId() != kGroupRowId || parent.column() != 0) return {};
  if (row >= rowCount(parent)) return {};
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex DuplicateFilterModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kGroupRowId) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupRowId);
}

int DuplicateFilterModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(shownGroups_.size());
  if (parent.column() != 0 || parent.internalId() != kGroupRowId) return 0;
  return static_cast<int>(tree_->Result().GroupSize(shownGroups_[static_cast<std::size_t>(parent.row())]));
}

int DuplicateFilterModel::columnCount(const QModelIndex&) const { return DuplicateTreeModel::ColumnCount; }

bool DuplicateFilterModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QModelIndex DuplicateFilterModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid() || !tree_) return {};
  if (proxyIndex.internalId() == kGroupRowId)
    return tree_->index(shownGroups_[static_cast<std::size_t>(proxyIndex.row())], proxyIndex.column());
  const int group = shownGroups_[static_cast<std::size_t>(proxyIndex.internalId() - 1)];
  const int row = sourceRow_[static_cast<std::size_t>(tree_->Result().Starts[group] + proxyIndex.row())];
  return tree_->index(row, proxyIndex.column(), tree_->index(group, 0));
}

QModelIndex DuplicateFilterModel::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid() || !tree_) return {};
  const QModelIndex sourceGroup = sourceIndex.parent();
  if (!sourceGroup.isValid()) {
    const int row = rowOfGroup_[static_cast<std::size_t>(sourceIndex.row())];
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column(), kGroupRowId);
  }
  const int groupRow = rowOfGroup_[static_cast<std::size_t>(sourceGroup.row())];
  if (groupRow < 0) return {};
  const int row = rowOfSource_[static_cast<std::size_t>(tree_->Result().Starts[sourceGroup.row()] + sourceIndex.row())];
  return createIndex(row, sourceIndex.column(), static_cast<quintptr>(groupRow) + 1);
}

bool DuplicateFilterModel::Matches(const QModelIndex& proxyIndex) const {
  if (text_.isEmpty() || proxyIndex.internalId() == kGroupRowId) return false;
  const int group = shownGroups_[static_cast<std::size_t>(proxyIndex.internalId() - 1)];
  const qsizetype first = tree_->Result().Starts[group];
  return matches_[static_cast<std::size_t>(first + sourceRow_[static_cast<std::size_t>(first + proxyIndex.row())])];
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
    tint.setAlpha(48);
    return QBrush(tint);
  }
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
