#include "duplicate_tree_model.h"

#include <QDateTime>
#include <QFont>
#include <QString>

#include <algorithm>

#include "compare/patch_diff.h"
#include "desktop_paths.h"
#include "platform/platform.h"
#include "resolve/resolve.h"
#include "size_text.h"

namespace pchdupes::results {

static_assert(DuplicateTreeModel::ColumnCount == app::kResultColumnCount &&
              DuplicateTreeModel::FolderColumn == static_cast<int>(app::ResultColumn::Folder) &&
              DuplicateTreeModel::ReportColumn == static_cast<int>(app::ResultColumn::Report));

namespace {

// A group row's internal id; a member row's is its group number plus one.
constexpr quintptr kGroupRowId = 0;

}  // namespace

DuplicateTreeModel::DuplicateTreeModel(QObject* parent) : QAbstractItemModel(parent) {
  model_.SetVisibleText(
      [](const std::string& path) { return VisibleText(QByteArray::fromStdString(path)).toStdString(); });
  // All of Unicode, as the filter text is folded.
  model_.SetFold([](std::string_view path) {
    return DisplayPath(QByteArray(path.data(), static_cast<qsizetype>(path.size()))).toCaseFolded().toStdString();
  });
}

void DuplicateTreeModel::SetResult(app::ResultGroups groups, TSectionSet sections) {
  beginResetModel();
  table_.SetResult(std::move(groups), sections);
  endResetModel();
  emit MarksChanged();
}

std::vector<std::vector<std::string>> DuplicateTreeModel::GroupPaths() const { return model_.GroupPaths(); }

void DuplicateTreeModel::ApplyPlan(const TResolvePlan& plan) {
  model_.ApplyPlan(plan);
  for (qsizetype g = 0; g < static_cast<qsizetype>(model_.GroupCount()); ++g) GroupChanged(g);
  emit MarksChanged();
}

QString DuplicateTreeModel::ClearMarks() {
  const QString said = QString::fromStdString(model_.ClearMarks());
  for (qsizetype g = 0; g < static_cast<qsizetype>(model_.GroupCount()); ++g) GroupChanged(g);
  emit MarksChanged();
  return said;
}

QString DuplicateTreeModel::MarkByRules(const std::vector<KeepRule>& rules,
                                        const std::vector<std::string>& protectedFolders,
                                        bool includeAllComparedMissing) {
  const std::string said = model_.MarkByRules(rules, protectedFolders, includeAllComparedMissing);
  for (qsizetype g = 0; g < static_cast<qsizetype>(model_.GroupCount()); ++g) GroupChanged(g);
  emit MarksChanged();
  return QString::fromStdString(said);
}

TResolvePlan DuplicateTreeModel::Plan(const std::vector<bool>* only) const { return model_.Plan(only); }

qsizetype DuplicateTreeModel::KeeperOf(qsizetype group) const {
  return static_cast<qsizetype>(model_.KeeperOf(static_cast<std::size_t>(group)));
}

bool DuplicateTreeModel::Recheck(qsizetype member) {
  const qsizetype marked = MarkedCount();
  const bool same = model_.Recheck(static_cast<std::size_t>(member));
  if (MarkedCount() != marked) emit MarksChanged();
  GroupChanged(GroupOfMember(member));
  return same;
}

std::pair<QByteArray, QByteArray> DuplicateTreeModel::ComparedFor(const QModelIndex& index) {
  const bool isGroup = index.internalId() == kGroupRowId;
  const qsizetype g = isGroup ? index.row() : static_cast<qsizetype>(index.internalId() - 1);
  const app::ResultRow row{isGroup, static_cast<std::size_t>(isGroup ? g : Start(g) + index.row())};
  const qsizetype marked = MarkedCount();
  const auto [kept, other] = table_.ComparedFor(row);
  if (MarkedCount() != marked) emit MarksChanged();
  GroupChanged(g);
  return {Path(static_cast<qsizetype>(kept)), Path(static_cast<qsizetype>(other))};
}

qsizetype DuplicateTreeModel::GroupOfMember(qsizetype member) const {
  return static_cast<qsizetype>(model_.GroupOfMember(static_cast<std::size_t>(member)));
}

app::ResultsModel::Summary DuplicateTreeModel::MoveEnded(const TResolveResult& result, const std::string& journal) {
  beginResetModel();
  app::ResultsModel::Summary summary = model_.MoveEnded(result, journal);
  table_.Refresh();
  endResetModel();
  emit MarksChanged();
  return summary;
}

app::ResultsModel::Summary DuplicateTreeModel::UndoEnded(const TUndoResult& result) {
  beginResetModel();
  app::ResultsModel::Summary summary = model_.UndoEnded(result);
  table_.Refresh();
  endResetModel();
  emit MarksChanged();
  return summary;
}

void DuplicateTreeModel::GroupChanged(qsizetype group) {
  const QModelIndex groupRow = index(static_cast<int>(group), 0);
  emit dataChanged(index(static_cast<int>(group), 0), index(static_cast<int>(group), ColumnCount - 1));
  emit dataChanged(index(0, 0, groupRow), index(static_cast<int>(GroupSize(group)) - 1, ColumnCount - 1, groupRow));
}

QModelIndex DuplicateTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) return {};
  if (!parent.isValid()) return row < static_cast<qsizetype>(model_.GroupCount()) ? createIndex(row, column, kGroupRowId) : QModelIndex();
  if (parent.internalId() != kGroupRowId) return {};
  if (row >= GroupSize(parent.row())) return {};
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex DuplicateTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kGroupRowId) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupRowId);
}

int DuplicateTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(model_.GroupCount());
  if (parent.column() != 0 || parent.internalId() != kGroupRowId) return 0;
  return static_cast<int>(GroupSize(parent.row()));
}

int DuplicateTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant DuplicateTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool isGroup = index.internalId() == kGroupRowId;
  if (role == IsGroupRole) return isGroup;
  if (isGroup) return GroupData(index.row(), index.column(), role);
  return MemberData(static_cast<qsizetype>(index.internalId() - 1), index.row(), index.column(), role);
}

QVariant DuplicateTreeModel::GroupData(qsizetype g, int column, int role) const {
  const app::ResultRow row{true, static_cast<std::size_t>(g)};
  const auto id = static_cast<app::ResultColumn>(column);
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(table_.Text(row, id));
    case Qt::ToolTipRole: return QString::fromStdString(table_.Tip(row, id));
    case Qt::FontRole: {
      QFont font;
      font.setBold(true);
      return font;
    }
    default: return {};
  }
}

QVariant DuplicateTreeModel::MemberData(qsizetype g, qsizetype row, int column, int role) const {
  const qsizetype member = Start(g) + row;
  const app::ResultRow cell{false, static_cast<std::size_t>(member)};
  const auto id = static_cast<app::ResultColumn>(column);
  switch (role) {
    case PathBytesRole: return Path(member);
    case MemberRole: return static_cast<qlonglong>(member);
    case Qt::CheckStateRole:
      if (column != PathColumn) return {};
      return table_.Ticked(cell) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: return QString::fromStdString(table_.Tip(cell, id));
    case Qt::DisplayRole: return QString::fromStdString(table_.Text(cell, id));
    default: return {};
  }
}

bool DuplicateTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.internalId() == kGroupRowId || index.column() != PathColumn ||
      role != Qt::CheckStateRole)
    return false;
  const auto g = static_cast<qsizetype>(index.internalId() - 1);
  const qsizetype member = Start(g) + index.row();
  const std::string why = table_.Tick(static_cast<std::size_t>(member), value.toInt() == Qt::Checked);
  GroupChanged(g);
  if (!why.empty()) {
    emit MarkRefused(QString::fromStdString(why));
    return false;
  }
  emit MarksChanged();
  return true;
}

Qt::ItemFlags DuplicateTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.internalId() != kGroupRowId) {
    flags |= Qt::ItemNeverHasChildren;
    if (index.column() == PathColumn) flags |= Qt::ItemIsUserCheckable;
  }
  return flags;
}

QVariant DuplicateTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
  return QString::fromStdString(table_.Heading(static_cast<app::ResultColumn>(section)));
}

}  // namespace pchdupes::results
