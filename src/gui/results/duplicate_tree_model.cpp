#include "duplicate_tree_model.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QString>

#include <algorithm>

#include "desktop_paths.h"
#include "compare/line_distance.h"
#include "compare/patch_diff.h"
#include "compare/similar_patches.h"
#include "platform/platform.h"
#include "resolve/resolve.h"
#include "size_text.h"

namespace pchdupes::results {

namespace {

// A group row's internal id; a member row's is its group number plus one.
constexpr quintptr kGroupRowId = 0;

std::string Path(const QByteArray& bytes) { return bytes.toStdString(); }

// A distance not known (the group's first patch could not be read again).
constexpr quint32 kUnknownDistance = 0xFFFFFFFF;

// Each member's distance to its group's first patch, worked out again for
// the groups whose first patch is no longer the one the search measured from.
void MeasureFromFirst(ResultSnapshot& result) {
  for (qsizetype g = 0; g < result.GroupCount(); ++g) {
    const qsizetype first = result.Starts[g];
    if (result.Distances.value(first) == 0) continue;
    const LoadedPatch from = LoadPatch(Path(result.Members[first]));
    for (qsizetype m = first; m < result.Starts[g + 1]; ++m) {
      const LoadedPatch to = m == first ? LoadedPatch{} : LoadPatch(Path(result.Members[m]));
      quint32 lines = kUnknownDistance;
      if (m == first)
        lines = 0;
      else if (from.patch && to.patch)
        lines = static_cast<quint32>(PatchDistance(*from.patch, *to.patch, result.Sections, kMaxShownDistance));
      result.Distances[m] = lines;
    }
  }
}

}  // namespace

DuplicateTreeModel::DuplicateTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void DuplicateTreeModel::SetResult(ResultSnapshot result) {
  const auto members = static_cast<std::size_t>(result.Members.size());
  Reset(std::move(result), std::vector<bool>(members, false), std::vector<bool>(members, false));
}

void DuplicateTreeModel::Reset(ResultSnapshot result, std::vector<bool> marked, std::vector<bool> inProtectedFolder) {
  beginResetModel();
  result_ = std::move(result);
  const auto members = static_cast<std::size_t>(result_.Members.size());
  marked_ = std::move(marked);
  protected_ = std::move(inProtectedFolder);
  marked_.resize(members, false);
  protected_.resize(members, false);
  changed_.assign(members, false);
  markedCount_ = std::count(marked_.begin(), marked_.end(), true);
  info_.assign(members, Info{});
  content_.assign(members, Content::Unknown);
  contentKeeper_.assign(members, -1);
  endResetModel();
  emit MarksChanged();
}

void DuplicateTreeModel::RestoreState(State state) {
  Reset(std::move(state.result), std::move(state.marked), std::move(state.inProtectedFolder));
}

std::vector<std::vector<std::string>> DuplicateTreeModel::GroupPaths() const {
  std::vector<std::vector<std::string>> groups(static_cast<std::size_t>(result_.GroupCount()));
  for (qsizetype g = 0; g < result_.GroupCount(); ++g)
    for (qsizetype i = 0; i < result_.GroupSize(g); ++i)
      groups[static_cast<std::size_t>(g)].push_back(Path(result_.Member(g, i)));
  return groups;
}

void DuplicateTreeModel::ApplyPlan(const TResolvePlan& plan) {
  qsizetype member = 0;
  for (qsizetype g = 0; g < result_.GroupCount() && g < static_cast<qsizetype>(plan.groups.size()); ++g) {
    const TPlanGroup& group = plan.groups[static_cast<std::size_t>(g)];
    for (qsizetype i = 0; i < result_.GroupSize(g); ++i, ++member) {
      const bool inPlan = i < static_cast<qsizetype>(group.members.size());
      marked_[static_cast<std::size_t>(member)] =
          inPlan && !group.members[static_cast<std::size_t>(i)].keep && !changed_[static_cast<std::size_t>(member)];
      protected_[static_cast<std::size_t>(member)] =
          inPlan && group.members[static_cast<std::size_t>(i)].inProtectedFolder;
    }
  }
  markedCount_ = std::count(marked_.begin(), marked_.end(), true);
  for (qsizetype g = 0; g < result_.GroupCount(); ++g) GroupChanged(g);
  emit MarksChanged();
}

void DuplicateTreeModel::ClearMarks() {
  TResolvePlan none;
  for (qsizetype g = 0; g < result_.GroupCount(); ++g) {
    TPlanGroup group;
    group.members.resize(static_cast<std::size_t>(result_.GroupSize(g)));
    for (TPlanMember& member : group.members) member.keep = true;
    none.groups.push_back(std::move(group));
  }
  ApplyPlan(none);
}

TResolvePlan DuplicateTreeModel::Plan(const std::vector<bool>* only) const {
  TResolvePlan plan = MakeResolvePlan(GroupPaths(), std::vector<KeepRule>{KeepRule::First}, {}, result_.Sections);
  std::size_t member = 0;
  for (TPlanGroup& group : plan.groups) {
    group.similar = result_.Similar;
    for (TPlanMember& planned : group.members) {
      planned.keep = !marked_[member] || (only != nullptr && !(*only)[member]);
      planned.inProtectedFolder = protected_[member];
      if (result_.Similar) planned.readDigest = result_.Digests.value(static_cast<qsizetype>(member)).toStdString();
      ++member;
    }
  }
  return plan;
}

quint64 DuplicateTreeModel::MarkedBytes() const {
  quint64 bytes = 0;
  for (qsizetype m = 0; m < result_.Members.size(); ++m)
    if (marked_[static_cast<std::size_t>(m)]) bytes += InfoOf(m).size;
  return bytes;
}

qsizetype DuplicateTreeModel::KeeperOf(qsizetype group) const {
  for (qsizetype m = result_.Starts[group]; m < result_.Starts[group + 1]; ++m)
    if (!marked_[static_cast<std::size_t>(m)]) return m;
  return result_.Starts[group];
}

qsizetype DuplicateTreeModel::KeeperWithout(qsizetype member) const {
  const qsizetype group = GroupOfMember(member);
  for (qsizetype m = result_.Starts[group]; m < result_.Starts[group + 1]; ++m)
    if (m != member && !marked_[static_cast<std::size_t>(m)]) return m;
  return member;
}

bool DuplicateTreeModel::Recheck(qsizetype member) {
  const qsizetype group = GroupOfMember(member);
  const qsizetype keeper = member == KeeperOf(group) ? KeeperWithout(member) : KeeperOf(group);
  for (qsizetype looked : {member, keeper}) info_[static_cast<std::size_t>(looked)] = Info{};
  const auto at = static_cast<std::size_t>(member);
  content_[at] = Content::Unknown;
  bool same = true;
  if (result_.Similar) {
    // Variants differ by design: what counts is that the file is still the
    // one the search read.
    const QByteArray digest = result_.Digests.value(member);
    same = !digest.isEmpty() && CurrentDigest(Path(result_.Members[member])) == digest.toStdString();
  } else if (keeper != member) {
    LoadedPatch mine = LoadPatch(Path(result_.Members[member]));
    const LoadedPatch kept = LoadPatch(Path(result_.Members[keeper]));
    if (mine.patch && kept.patch) {
      mine.patch->Filter = result_.Sections;
      same = mine.patch->SameAs(kept.patch.get());
    } else {
      same = false;
    }
  }
  changed_[at] = !same;
  if (!same && marked_[at]) {
    marked_[at] = false;
    --markedCount_;
    emit MarksChanged();
  }
  GroupChanged(group);
  return same;
}

qsizetype DuplicateTreeModel::GroupOfMember(qsizetype member) const {
  const auto next = std::upper_bound(result_.Starts.begin(), result_.Starts.end(), member);
  return static_cast<qsizetype>(next - result_.Starts.begin()) - 1;
}

void DuplicateTreeModel::RemoveMembers(const std::vector<QByteArray>& gone) {
  const std::vector<QByteArray> sorted = [&] {
    std::vector<QByteArray> copy = gone;
    std::sort(copy.begin(), copy.end());
    return copy;
  }();
  auto isGone = [&](const QByteArray& path) { return std::binary_search(sorted.begin(), sorted.end(), path); };
  ResultSnapshot kept = result_;
  kept.Members.clear();
  kept.Starts = {0};
  kept.AllComparedMissing.clear();
  kept.Distances.clear();
  kept.Digests.clear();
  kept.PatchesWithDuplicate = 0;
  std::vector<bool> marked, inProtected;
  for (qsizetype g = 0; g < result_.GroupCount(); ++g) {
    QList<QByteArray> paths, digests;
    QList<quint32> distances;
    std::vector<bool> groupMarks, groupProtected;
    for (qsizetype m = result_.Starts[g]; m < result_.Starts[g + 1]; ++m) {
      if (isGone(result_.Members[m])) continue;
      paths.append(result_.Members[m]);
      distances.append(result_.Distances.value(m));
      digests.append(result_.Digests.value(m));
      groupMarks.push_back(marked_[static_cast<std::size_t>(m)]);
      groupProtected.push_back(protected_[static_cast<std::size_t>(m)]);
    }
    if (paths.size() < 2) continue;
    if (result_.Similar)
      kept.AddSimilarGroup(paths, distances, digests);
    else
      kept.AddGroup(paths, result_.AllComparedMissing.value(g));
    marked.insert(marked.end(), groupMarks.begin(), groupMarks.end());
    inProtected.insert(inProtected.end(), groupProtected.begin(), groupProtected.end());
  }
  kept.Patches = result_.Patches - std::min<std::size_t>(result_.Patches, gone.size());
  if (kept.Similar) MeasureFromFirst(kept);
  Reset(std::move(kept), std::move(marked), std::move(inProtected));
}

qsizetype DuplicateTreeModel::Reinstate(const std::vector<QList<QByteArray>>& groups, std::size_t patchesBack) {
  // A later search measured its variants without them, and read no bytes of
  // theirs to check a move against: only a search again can place them.
  if (result_.Similar) return 0;
  QHash<QByteArray, qsizetype> groupOf;
  for (qsizetype g = 0; g < result_.GroupCount(); ++g)
    for (qsizetype m = result_.Starts[g]; m < result_.Starts[g + 1]; ++m) groupOf.insert(result_.Members[m], g);
  std::vector<QList<QByteArray>> joining(static_cast<std::size_t>(result_.GroupCount()));
  std::vector<QList<QByteArray>> added;
  qsizetype joined = 0;
  for (const QList<QByteArray>& group : groups) {
    QList<QByteArray> there;
    qsizetype into = -1;
    for (const QByteArray& path : group) {
      if (const auto found = groupOf.constFind(path); found != groupOf.cend()) {
        into = *found;
        continue;
      }
      if (PathExists(path)) there.append(path);
    }
    if (into >= 0) {
      joining[static_cast<std::size_t>(into)].append(there);
    } else if (there.size() >= 2) {
      added.push_back(there);
    } else {
      continue;
    }
    for (const QByteArray& path : there) groupOf.insert(path, into);
    joined += there.size();
  }
  if (joined == 0) return 0;
  ResultSnapshot result = result_;
  result.Members.clear();
  result.Starts = {0};
  result.AllComparedMissing.clear();
  result.PatchesWithDuplicate = 0;
  std::vector<bool> marked, inProtected;
  for (qsizetype g = 0; g < result_.GroupCount(); ++g) {
    QList<QByteArray> paths = result_.Members.mid(result_.Starts[g], result_.GroupSize(g));
    paths.append(joining[static_cast<std::size_t>(g)]);
    for (qsizetype m = result_.Starts[g]; m < result_.Starts[g + 1]; ++m) {
      marked.push_back(marked_[static_cast<std::size_t>(m)]);
      inProtected.push_back(protected_[static_cast<std::size_t>(m)]);
    }
    marked.resize(marked.size() + static_cast<std::size_t>(joining[static_cast<std::size_t>(g)].size()), false);
    inProtected.resize(marked.size(), false);
    result.AddGroup(paths, result_.AllComparedMissing.value(g));
  }
  for (const QList<QByteArray>& paths : added) {
    result.AddGroup(paths);
    marked.resize(marked.size() + static_cast<std::size_t>(paths.size()), false);
    inProtected.resize(marked.size(), false);
  }
  result.Patches += patchesBack;
  Reset(std::move(result), std::move(marked), std::move(inProtected));
  return joined;
}

void DuplicateTreeModel::GroupChanged(qsizetype group) {
  const QModelIndex groupRow = index(static_cast<int>(group), 0);
  emit dataChanged(index(static_cast<int>(group), 0), index(static_cast<int>(group), ColumnCount - 1));
  emit dataChanged(index(0, 0, groupRow), index(static_cast<int>(result_.GroupSize(group)) - 1, ColumnCount - 1, groupRow));
}

const DuplicateTreeModel::Info& DuplicateTreeModel::InfoOf(qsizetype member) const {
  Info& info = info_[static_cast<std::size_t>(member)];
  if (info.looked) return info;
  info.looked = true;
  const std::string path = Path(result_.Members[member]);
  const platform::FileStatus status = platform::Status(path);
  info.exists = platform::LinkStatus(path).exists;
  info.size = status.size;
  info.modifiedMs = status.modifiedNs / 1000000;
  return info;
}

DuplicateTreeModel::Content DuplicateTreeModel::ContentOf(qsizetype member) const {
  const qsizetype keeper = KeeperOf(GroupOfMember(member));
  const auto at = static_cast<std::size_t>(member);
  if (contentKeeper_[at] == keeper && content_[at] != Content::Unknown) return content_[at];
  contentKeeper_[at] = keeper;
  const Info& mine = InfoOf(member);
  const Info& kept = InfoOf(keeper);
  if (result_.Similar) {
    if (changed_[at])
      content_[at] = Content::NoLongerDuplicate;
    else if (!mine.exists)
      content_[at] = Content::Unreadable;
    else
      content_[at] = CurrentDigest(Path(result_.Members[member])) == result_.Digests.value(member).toStdString()
                         ? Content::Identical
                         : Content::NoLongerDuplicate;
    return content_[at];
  }
  if (changed_[at])
    content_[at] = Content::NoLongerDuplicate;
  else if (!mine.exists || !kept.exists)
    content_[at] = Content::Unreadable;
  else if (mine.size != kept.size)
    content_[at] = Content::SameSound;  // no need to read either
  else
    content_[at] = IdenticalFiles(Path(result_.Members[member]), Path(result_.Members[keeper])) ? Content::Identical
                                                                                                  : Content::SameSound;
  return content_[at];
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
      if (column == KeepColumn) {
        qsizetype marked = 0;
        for (qsizetype m = result_.Starts[g]; m < result_.Starts[g + 1]; ++m) marked += marked_[static_cast<std::size_t>(m)];
        return marked == 0 ? QString() : tr("%1 to move").arg(marked);
      }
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
      return marked_[static_cast<std::size_t>(member)] ? Qt::Checked : Qt::Unchecked;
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
      return sorting ? QVariant(static_cast<int>(marked_[static_cast<std::size_t>(member)])) : QVariant(KeepText(g, member));
    case SizeColumn: {
      const Info& info = InfoOf(member);
      if (sorting) return static_cast<qulonglong>(info.size);
      return info.exists ? SizeText(info.size) : tr("gone");
    }
    case ModifiedColumn: {
      const Info& info = InfoOf(member);
      if (sorting) return info.modifiedMs;
      if (!info.exists) return QString();
      return QDateTime::fromMSecsSinceEpoch(info.modifiedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case FolderColumn:
      return ShownPath(ContainingFolder(path));
    case ContentColumn: {
      if (result_.Similar) {
        const Content content = ContentOf(member);
        if (sorting) return static_cast<int>(content);
        if (content == Content::Identical) return tr("as the search read it");
        if (content == Content::Unreadable) return tr("cannot be read");
        return tr("changed since the search");
      }
      if (member == KeeperOf(g)) return sorting ? QVariant(-1) : QVariant(tr("kept"));
      const Content content = ContentOf(member);
      if (sorting) return static_cast<int>(content);
      switch (content) {
        case Content::Identical: return tr("identical file");
        case Content::SameSound: return tr("same sound");
        case Content::Unreadable: return tr("cannot be read");
        case Content::NoLongerDuplicate: return tr("changed since the search");
        case Content::Unknown: break;
      }
      return QString();
    }
    case ReportColumn:
      if (result_.Similar && sorting) return static_cast<qulonglong>(result_.Distances.value(member));
      return ReportText(g, row);
    default:
      return {};
  }
}

QString DuplicateTreeModel::KeepText(qsizetype g, qsizetype member) const {
  if (marked_[static_cast<std::size_t>(member)]) return tr("move");
  if (protected_[static_cast<std::size_t>(member)]) return tr("keep (protected)");
  if (changed_[static_cast<std::size_t>(member)]) return tr("stays (changed)");
  return member == KeeperOf(g) ? tr("keep") : tr("stays");
}

bool DuplicateTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.internalId() == kGroupRowId || index.column() != PathColumn ||
      role != Qt::CheckStateRole)
    return false;
  const auto g = static_cast<qsizetype>(index.internalId() - 1);
  const qsizetype member = result_.Starts[g] + index.row();
  const auto at = static_cast<std::size_t>(member);
  const bool mark = value.toInt() == Qt::Checked;
  if (mark == marked_[at]) return true;
  if (mark) {
    if (protected_[at]) {
      emit MarkRefused(tr("%1 is in a protected folder and stays.").arg(ShownPath(result_.Members[member])));
      return false;
    }
    // What is on the disk now, not what the search saw.
    if (!Recheck(member)) {
      if (result_.Similar) {
        emit MarkRefused(tr("%1 has changed since the search read it; it stays. Search again to compare it as it "
                            "is now.")
                             .arg(ShownPath(result_.Members[member])));
        return false;
      }
      emit MarkRefused(tr("%1 has changed since the search and is no longer a duplicate of the patch its group "
                          "keeps; it stays. Search again to see its duplicates now.")
                           .arg(ShownPath(result_.Members[member])));
      return false;
    }
    qsizetype unmarked = 0;
    for (qsizetype m = result_.Starts[g]; m < result_.Starts[g + 1]; ++m) unmarked += !marked_[static_cast<std::size_t>(m)];
    if (unmarked <= 1) {
      emit MarkRefused(tr("One patch of each group must stay: %1 is the last one of its group not marked to be moved.")
                           .arg(ShownPath(result_.Members[member])));
      return false;
    }
  }
  marked_[at] = mark;
  markedCount_ += mark ? 1 : -1;
  GroupChanged(g);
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
  if (result_.Similar) {
    const quint32 lines = result_.Distances.value(result_.Starts[group] + member);
    if (lines == 0) return tr("first");
    if (lines == kUnknownDistance) return tr("not known");
    if (lines > kMaxShownDistance) return tr("more than %1 lines").arg(kMaxShownDistance);
    return lines == 1 ? tr("1 line") : tr("%1 lines").arg(lines);
  }
  const qsizetype size = result_.GroupSize(group);
  if (!result_.Fast) return size == 2 ? tr("listed with 1 other") : tr("listed with %1 others").arg(size - 1);
  if (member + 1 == size) return tr("last of its chain");
  return tr("next: %1").arg(ShownPath(result_.Member(group, member + 1)));
}

}  // namespace pchdupes::results
