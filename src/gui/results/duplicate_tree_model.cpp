/*
 * Presents the shared result table as a two-level Qt model: top-level rows are the groups on show,
 * and the rows beneath them are those groups' members in the table's sort order. The table tells
 * the model about its own changes through the view hooks, which reset the view or report changed
 * groups. The resetting_ flag stops those hooks from opening a second reset while this model has
 * one under way, as in SetResult, GroupsChanging and GroupsChanged, or sort. Ticks and marks go
 * through the table, and any change is announced by MarksChanged, with refusals reported by
 * MarkRefused.
 */
#include "duplicate_tree_model.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include "desktop_paths.h"

namespace pchdupes::results {

// The Column enum is used as app::ResultColumn in casts, so both must keep the same order and
// count.
static_assert(DuplicateTreeModel::ColumnCount == app::kResultColumnCount &&
              DuplicateTreeModel::FolderColumn == static_cast<int>(app::ResultColumn::Folder) &&
              DuplicateTreeModel::ReportColumn == static_cast<int>(app::ResultColumn::Report));

namespace {

// A group row's internal id; a member row's is its group's row plus one.
constexpr quintptr kGroupRowId = 0;

}  // namespace

DuplicateTreeModel::DuplicateTreeModel(QObject* parent) : QAbstractItemModel(parent) {
  model_.SetVisibleText(
      [](const std::string& path) { return VisibleText(QByteArray::fromStdString(path)).toStdString(); });
  // All of Unicode, as the path filter's text is folded.
  model_.SetFold([](std::string_view path) {
    return DisplayPath(QByteArray(path.data(), static_cast<qsizetype>(path.size()))).toCaseFolded().toStdString();
  });
  // Gives the table this model's hooks for row and group changes.
  table_.SetView(this);
}

void DuplicateTreeModel::SetResult(app::ResultGroups groups, TSectionSet sections) {
  beginResetModel();
  // During the reset the table's own notices about changed rows are ignored, because Qt reset
  // brackets must not nest.
  resetting_ = true;
  table_.SetResult(std::move(groups), sections);
  resetting_ = false;
  endResetModel();
  emit MarksChanged();
}

void DuplicateTreeModel::SetPathFilter(const QString& text) { table_.SetPathFilter(text.toStdString()); }

void DuplicateTreeModel::ApplyPlan(const TResolvePlan& plan) {
  model_.ApplyPlan(plan);
  MarksApplied();
}

void DuplicateTreeModel::MarksApplied() {
  table_.MarksChanged();
  emit MarksChanged();
}

// Must be followed by GroupsChanged, which closes the reset opened here.
void DuplicateTreeModel::GroupsChanging() {
  beginResetModel();
  resetting_ = true;
}

void DuplicateTreeModel::GroupsChanged() {
  table_.Refresh();
  resetting_ = false;
  endResetModel();
  emit MarksChanged();
}

std::pair<QByteArray, QByteArray> DuplicateTreeModel::ComparedFor(const QModelIndex& index) {
  // The table may change marks while it looks at the member again, so the count is compared before
  // and after to decide whether to announce a change.
  const qsizetype marked = MarkedCount();
  const auto [kept, other] = table_.ComparedFor(RowAt(index));
  if (MarkedCount() != marked) emit MarksChanged();
  const std::vector<std::string>& members = model_.Groups().members;
  return {QByteArray::fromStdString(members[kept]), QByteArray::fromStdString(members[other])};
}

void DuplicateTreeModel::TickRows(const QModelIndexList& rows) {
  std::vector<app::ResultRow> picked;
  picked.reserve(static_cast<std::size_t>(rows.size()));
  for (const QModelIndex& row : rows)
    if (row.isValid()) picked.push_back(RowAt(row));
  const std::string why = table_.TickAll(picked);
  if (!why.empty()) emit MarkRefused(QString::fromStdString(why));
  emit MarksChanged();
}

QModelIndex DuplicateTreeModel::IndexOfMember(qsizetype member) const {
  if (member < 0 || member >= static_cast<qsizetype>(model_.Groups().members.size())) return {};
  const auto at = static_cast<std::size_t>(member);
  // A member whose group is hidden by the filter has no row.
  const int groupRow = table_.RowOfGroup(model_.GroupOfMember(at));
  if (groupRow < 0) return {};
  return createIndex(static_cast<int>(table_.RowOfMember(at)), 0, static_cast<quintptr>(groupRow) + 1);
}

qsizetype DuplicateTreeModel::MemberOf(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() == kGroupRowId) return -1;
  return static_cast<qsizetype>(RowAt(index).index);
}

app::ResultRow DuplicateTreeModel::RowAt(const QModelIndex& index) const {
  // Group rows carry the shown group's number; member rows carry the member number at that place
  // in the sort.
  if (index.internalId() == kGroupRowId) return {true, table_.ShownGroup(static_cast<std::size_t>(index.row()))};
  const std::size_t group = table_.ShownGroup(static_cast<std::size_t>(index.internalId() - 1));
  return {false, table_.MemberAt(group, static_cast<std::size_t>(index.row()))};
}

void DuplicateTreeModel::RowsChanging() {
  // Skipped during a reset this model already opened, so the begin and end calls stay paired.
  if (!resetting_) beginResetModel();
}

void DuplicateTreeModel::RowsChanged() {
  if (!resetting_) endResetModel();
}

void DuplicateTreeModel::GroupChanged(std::size_t group) {
  const int row = table_.RowOfGroup(group);
  // Ignored for hidden groups and during a reset, which will redraw everything anyway.
  if (row < 0 || resetting_) return;
  const QModelIndex groupRow = index(row, 0);
  emit dataChanged(groupRow, index(row, ColumnCount - 1));
  // The member range is reported separately, because dataChanged covers only rows under one
  // parent.
  emit dataChanged(index(0, 0, groupRow),
                   index(static_cast<int>(model_.Groups().GroupSize(group)) - 1, ColumnCount - 1, groupRow));
}

void DuplicateTreeModel::sort(int column, Qt::SortOrder order) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<qsizetype> members;
  members.reserve(static_cast<std::size_t>(before.size()));
  // Persistent indexes are kept as member numbers, so the selection can follow the members to
  // their new places.
  for (const QModelIndex& at : before) members.push_back(MemberOf(at));
  // Suppresses the table's reset notices, which must not happen inside a layout change.
  resetting_ = true;
  // A column outside the range gives back list order.
  if (column >= 0 && column < ColumnCount)
    table_.SortBy(static_cast<app::ResultColumn>(column), order == Qt::AscendingOrder);
  else
    table_.SortBy(std::nullopt);
  resetting_ = false;
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const QModelIndex member = IndexOfMember(members[static_cast<std::size_t>(i)]);
    // Group rows keep their places.
    after.append(members[static_cast<std::size_t>(i)] < 0 ? before[i] : member.siblingAtColumn(before[i].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex DuplicateTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) return {};
  if (!parent.isValid())
    return row < static_cast<int>(table_.ShownGroupCount()) ? createIndex(row, column, kGroupRowId) : QModelIndex();
  if (parent.internalId() != kGroupRowId || parent.column() != 0 || row >= rowCount(parent)) return {};
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex DuplicateTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kGroupRowId) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupRowId);
}

int DuplicateTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(table_.ShownGroupCount());
  if (parent.column() != 0 || parent.internalId() != kGroupRowId) return 0;
  return static_cast<int>(model_.Groups().GroupSize(table_.ShownGroup(static_cast<std::size_t>(parent.row()))));
}

int DuplicateTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant DuplicateTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const app::ResultRow row = RowAt(index);
  const auto column = static_cast<app::ResultColumn>(index.column());
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(table_.Text(row, column));
    case Qt::ToolTipRole: return QString::fromStdString(table_.Tip(row, column));
    case IsGroupRole: return row.group;
    case MatchesPathFilterRole: return table_.Matches(row);
    case PathBytesRole:
      return row.group ? QVariant() : QVariant(QByteArray::fromStdString(model_.Groups().members[row.index]));
    case Qt::CheckStateRole:
      // The check box is shown only in the path column and only for rows the table allows to be
      // ticked.
      if (!table_.Tickable(row) || index.column() != PathColumn) return {};
      return table_.Ticked(row) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
      // Group rows, and the members the path filter matched, in bold.
      if (!row.group && !table_.Matches(row)) return {};
      QFont font;
      font.setBold(true);
      return font;
    }
    case Qt::BackgroundRole: {
      // A match is on a tint of the selection colour, which reads on light
      // and dark themes alike.
      if (!table_.Matches(row)) return {};
      QColor tint = QGuiApplication::palette().color(QPalette::Highlight);
      tint.setAlpha(48);
      return QBrush(tint);
    }
    default: return {};
  }
}

bool DuplicateTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != PathColumn || role != Qt::CheckStateRole) return false;
  const app::ResultRow row = RowAt(index);
  if (!table_.Tickable(row)) return false;
  // Anything other than Qt::Checked clears the tick. On refusal the reason is emitted and the view
  // keeps its old state.
  const std::string why = table_.Tick(row.index, value.toInt() == Qt::Checked);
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
  // A member is a leaf: the view then spares it the bookkeeping of rows
  // that may be opened.
  if (index.internalId() != kGroupRowId) {
    flags |= Qt::ItemNeverHasChildren;
    // Group rows are never checkable, so ticking works only on members.
    if (index.column() == PathColumn) flags |= Qt::ItemIsUserCheckable;
  }
  return flags;
}

QVariant DuplicateTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
  return QString::fromStdString(table_.Heading(static_cast<app::ResultColumn>(section)));
}

}  // namespace pchdupes::results
