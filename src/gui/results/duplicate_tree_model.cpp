#include "duplicate_tree_model.h"

#include <QDateTime>
#include <QFont>
#include <QString>

#include <algorithm>

#include "compare/patch_diff.h"
#include "desktop_paths.h"
#include "platform/files.h"
#include "resolve/resolve.h"
#include "size_text.h"

namespace pchdupes::results {

namespace {

// A group row's internal id; a member row's is its group number plus one.
constexpr quintptr kGroupRowId = 0;

std::string Path(const QByteArray& bytes) { return bytes.toStdString(); }

}  // namespace

DuplicateTreeModel::DuplicateTreeModel(QObject* parent) : QAbstractItemModel(parent) {
  model_.SetShow([](const std::string& path) { return ShownPath(QByteArray::fromStdString(path)).toStdString(); });
  // All of Unicode, as the filter text is folded.
  model_.SetFold([](std::string_view path) {
    return DisplayPath(QByteArray(path.data(), static_cast<qsizetype>(path.size()))).toCaseFolded().toStdString();
  });
}

void DuplicateTreeModel::SetResult(ResultSnapshot result) {
  beginResetModel();
  app::ResultGroups groups;
  groups.members.reserve(static_cast<std::size_t>(result.Members.size()));
  for (const QByteArray& path : result.Members) groups.members.push_back(Path(path));
  groups.starts.assign(result.Starts.begin(), result.Starts.end());
  groups.allComparedMissing.assign(result.AllComparedMissing.begin(), result.AllComparedMissing.end());
  groups.patches = result.Patches;
  groups.root = Path(result.Root);
  groups.similar = result.Similar;
  groups.similarLines = result.SimilarLines;
  groups.distances.assign(result.Distances.begin(), result.Distances.end());
  for (const QByteArray& digest : result.Digests) groups.digests.push_back(Path(digest));
  result_ = std::move(result);
  model_.SetResult(std::move(groups), result_.Sections);
  endResetModel();
  emit MarksChanged();
}

void DuplicateTreeModel::TakeGroups() {
  const app::ResultGroups& groups = model_.Groups();
  result_.Members.clear();
  result_.Members.reserve(static_cast<qsizetype>(groups.members.size()));
  for (const std::string& path : groups.members) result_.Members.append(QByteArray::fromStdString(path));
  result_.Starts.clear();
  for (const std::size_t start : groups.starts) result_.Starts.append(static_cast<qsizetype>(start));
  result_.AllComparedMissing.clear();
  for (const bool missing : groups.allComparedMissing) result_.AllComparedMissing.append(missing);
  result_.Patches = groups.patches;
  result_.PatchesWithDuplicate = groups.members.size();
  result_.Distances.clear();
  for (const std::uint32_t lines : groups.distances) result_.Distances.append(lines);
  result_.Digests.clear();
  for (const std::string& digest : groups.digests) result_.Digests.append(QByteArray::fromStdString(digest));
}

std::vector<std::vector<std::string>> DuplicateTreeModel::GroupPaths() const { return model_.GroupPaths(); }

void DuplicateTreeModel::ApplyPlan(const TResolvePlan& plan) {
  model_.ApplyPlan(plan);
  for (qsizetype g = 0; g < result_.GroupCount(); ++g) GroupChanged(g);
  emit MarksChanged();
}

QString DuplicateTreeModel::ClearMarks() {
  const QString said = QString::fromStdString(model_.ClearMarks());
  for (qsizetype g = 0; g < result_.GroupCount(); ++g) GroupChanged(g);
  emit MarksChanged();
  return said;
}

QString DuplicateTreeModel::MarkByRules(const std::vector<KeepRule>& rules,
                                        const std::vector<std::string>& protectedFolders,
                                        bool includeAllComparedMissing) {
  const std::string said = model_.MarkByRules(rules, protectedFolders, includeAllComparedMissing);
  for (qsizetype g = 0; g < result_.GroupCount(); ++g) GroupChanged(g);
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

qsizetype DuplicateTreeModel::GroupOfMember(qsizetype member) const {
  return static_cast<qsizetype>(model_.GroupOfMember(static_cast<std::size_t>(member)));
}

app::ResultsModel::Summary DuplicateTreeModel::MoveEnded(const TResolveResult& result, const std::string& journal) {
  beginResetModel();
  app::ResultsModel::Summary summary = model_.MoveEnded(result, journal);
  TakeGroups();
  endResetModel();
  emit MarksChanged();
  return summary;
}

app::ResultsModel::Summary DuplicateTreeModel::UndoEnded(const TUndoResult& result) {
  beginResetModel();
  app::ResultsModel::Summary summary = model_.UndoEnded(result);
  TakeGroups();
  endResetModel();
  emit MarksChanged();
  return summary;
}

void DuplicateTreeModel::GroupChanged(qsizetype group) {
  const QModelIndex groupRow = index(static_cast<int>(group), 0);
  emit dataChanged(index(static_cast<int>(group), 0), index(static_cast<int>(group), ColumnCount - 1));
  emit dataChanged(index(0, 0, groupRow), index(static_cast<int>(result_.GroupSize(group)) - 1, ColumnCount - 1, groupRow));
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
  if (isGroup) return GroupData(index.row(), index.column(), role);
  return MemberData(static_cast<qsizetype>(index.internalId() - 1), index.row(), index.column(), role);
}

QVariant DuplicateTreeModel::GroupData(qsizetype g, int column, int role) const {
  const qsizetype keeper = KeeperOf(g);
  switch (role) {
    case Qt::DisplayRole:
      if (column == PathColumn)
        return tr("%1 patches: %2").arg(result_.GroupSize(g)).arg(ShownPath(FileNameOf(result_.Members[keeper])));
      if (column == FolderColumn) return ShownPath(ContainingFolder(result_.Members[keeper]));
      if (column == ContentColumn && result_.AllComparedMissing.value(g))
        return tr("no compared section in any of them");
      if (column == KeepColumn) return QString::fromStdString(model_.GroupMarksText(static_cast<std::size_t>(g)));
      return {};
    case SortRole:
      // Groups keep their order; the members are sorted within them.
      return g;
    case Qt::ToolTipRole:
      if (result_.AllComparedMissing.value(g))
        return tr("None of these %1 patches has any of the compared sections: they match only because there was "
                  "nothing to compare. Mark by rule leaves such groups alone unless told otherwise.")
            .arg(result_.GroupSize(g));
      if (result_.Similar)
        return tr("A group of %1 similar patches, each within %2 of another, named by the patch it keeps: %3")
            .arg(result_.GroupSize(g))
            .arg(result_.SimilarLines == 1 ? tr("1 line") : tr("%1 lines").arg(result_.SimilarLines))
            .arg(ShownPath(result_.Members[keeper]));
      return tr("A group of %1 patches that duplicate one another, named by the patch it keeps: %2")
          .arg(result_.GroupSize(g))
          .arg(ShownPath(result_.Members[keeper]));
    case Qt::FontRole: {
      QFont font;
      font.setBold(true);
      return font;
    }
    default:
      return {};
  }
}

QVariant DuplicateTreeModel::MemberData(qsizetype g, qsizetype row, int column, int role) const {
  const qsizetype member = result_.Starts[g] + row;
  const QByteArray& path = result_.Members[member];
  switch (role) {
    case PathBytesRole:
      return path;
    case MemberRole:
      return static_cast<qlonglong>(member);
    case Qt::CheckStateRole:
      if (column != PathColumn) return {};
      return IsMarked(member) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
      if (column == ContentColumn && result_.Similar)
        return tr("\"as the search read it\": the same bytes as when the search read it, so it can be moved; "
                  "\"changed since the search\": its bytes are no longer those the search compared, and it stays");
      if (column == ReportColumn && result_.Similar)
        return tr("How many lines of the compared sections are changed, added or removed from the group's first "
                  "patch to this one");
      if (column == ContentColumn)
        return tr("\"identical file\": the same bytes as the patch the group keeps; \"same sound\": the same "
                  "compared sections, other bytes (names, notes or the header differ); \"changed since the "
                  "search\": it differs from the kept patch now, and stays");
      return ShownPath(path);
    case Qt::DisplayRole:
    case SortRole:
      break;
    default:
      return {};
  }
  const bool sorting = role == SortRole;
  switch (column) {
    case PathColumn:
      return ShownPath(FileNameOf(path));
    case KeepColumn:
      return sorting ? QVariant(static_cast<int>(IsMarked(member)))
                     : QVariant(QString::fromStdString(model_.KeepText(static_cast<std::size_t>(member))));
    case SizeColumn: {
      const app::ResultsModel::FileInfo& info = model_.InfoOf(static_cast<std::size_t>(member));
      if (sorting) return static_cast<qulonglong>(info.size);
      return QString::fromStdString(model_.SizeColumnText(static_cast<std::size_t>(member)));
    }
    case ModifiedColumn: {
      const app::ResultsModel::FileInfo& info = model_.InfoOf(static_cast<std::size_t>(member));
      const qint64 modifiedMs = info.modifiedNs / 1000000;
      if (sorting) return modifiedMs;
      if (!info.exists) return QString();
      return QDateTime::fromMSecsSinceEpoch(modifiedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case FolderColumn:
      return ShownPath(ContainingFolder(path));
    case ContentColumn: {
      if (sorting && result_.Similar) return static_cast<int>(model_.ContentOf(static_cast<std::size_t>(member)));
      if (sorting)
        return member == KeeperOf(g) ? -1 : static_cast<int>(model_.ContentOf(static_cast<std::size_t>(member)));
      return QString::fromStdString(model_.ContentText(static_cast<std::size_t>(member)));
    }
    case ReportColumn:
      if (result_.Similar && sorting) return static_cast<qulonglong>(result_.Distances.value(member));
      return ReportText(g, row);
    default:
      return {};
  }
}

bool DuplicateTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.internalId() == kGroupRowId || index.column() != PathColumn ||
      role != Qt::CheckStateRole)
    return false;
  const auto g = static_cast<qsizetype>(index.internalId() - 1);
  const qsizetype member = result_.Starts[g] + index.row();
  const bool mark = value.toInt() == Qt::Checked;
  const app::ResultsModel::Refusal refusal = model_.SetMarked(static_cast<std::size_t>(member), mark);
  GroupChanged(g);
  if (refusal != app::ResultsModel::Refusal::None) {
    emit MarkRefused(QString::fromStdString(model_.RefusalText(refusal, static_cast<std::size_t>(member))));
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
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case PathColumn: return tr("Group / patch (checked: to move)");
    case KeepColumn: return tr("Keep");
    case SizeColumn: return tr("Size");
    case ModifiedColumn: return tr("Modified");
    case FolderColumn: return tr("Folder");
    case ContentColumn: return result_.Similar ? tr("Since the search") : tr("Same as kept");
    case ReportColumn: return result_.Similar ? tr("Lines from the first") : tr("In out.txt");
    default: return {};
  }
}

QString DuplicateTreeModel::ReportText(qsizetype group, qsizetype member) const {
  if (result_.Similar)
    return QString::fromStdString(model_.DistanceText(static_cast<std::size_t>(result_.Starts[group] + member)));
  const qsizetype size = result_.GroupSize(group);
  if (!result_.Fast) return size == 2 ? tr("listed with 1 other") : tr("listed with %1 others").arg(size - 1);
  if (member + 1 == size) return tr("last of its chain");
  return tr("next: %1").arg(ShownPath(result_.Member(group, member + 1)));
}

}  // namespace pchdupes::results
