#include "duplicate_tree_model.h"

#include <QFont>

#include "desktop_paths.h"

namespace pchdupes::results {

namespace {

// A group row's internal id; a member row's is its group number plus one.
constexpr quintptr kGroupRowId = 0;

}  // namespace

DuplicateTreeModel::DuplicateTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void DuplicateTreeModel::SetResult(ResultSnapshot result) {
  beginResetModel();
  result_ = std::move(result);
  endResetModel();
}

QModelIndex DuplicateTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) return {};
  if (!parent.isValid()) return row < result_.GroupCount() ? createIndex(row, column, kGroupRowId) : QModelIndex();
  if (parent.internalId() != kGroupRowId) return {};
  if (row >= result_.GroupSize(parent.row())) return {};
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex DuplicateTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kGroupRowId) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupRowId);
}

int DuplicateTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(result_.GroupCount());
  if (parent.column() != 0 || parent.internalId() != kGroupRowId) return 0;
  return static_cast<int>(result_.GroupSize(parent.row()));
}

int DuplicateTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant DuplicateTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool isGroup = index.internalId() == kGroupRowId;
  if (role == IsGroupRole) return isGroup;

  if (isGroup) {
    const qsizetype g = index.row();
    switch (role) {
      case Qt::DisplayRole:
        if (index.column() == PathColumn)
          return tr("%1 patches: %2").arg(result_.GroupSize(g)).arg(DisplayPath(result_.Member(g, 0)));
        return {};
      case Qt::ToolTipRole:
        return tr("A group of %1 patches that duplicate one another").arg(result_.GroupSize(g));
      case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
      }
      default:
        return {};
    }
  }

  const qsizetype g = static_cast<qsizetype>(index.internalId() - 1);
  const QByteArray& path = result_.Member(g, index.row());
  switch (role) {
    case Qt::DisplayRole:
      return index.column() == PathColumn ? DisplayPath(path) : ReportText(g, index.row());
    case Qt::ToolTipRole:
      return DisplayPath(path);
    case PathBytesRole:
      return path;
    default:
      return {};
  }
}

QVariant DuplicateTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case PathColumn:
      return tr("Group / patch");
    case ReportColumn:
      return tr("In out.txt");
    default:
      return {};
  }
}

QString DuplicateTreeModel::ReportText(qsizetype group, qsizetype member) const {
  const qsizetype size = result_.GroupSize(group);
  if (!result_.Fast) return size == 2 ? tr("listed with 1 other") : tr("listed with %1 others").arg(size - 1);
  if (member + 1 == size) return tr("last of its chain");
  return tr("next: %1").arg(DisplayPath(result_.Member(group, member + 1)));
}

}  // namespace pchdupes::results
