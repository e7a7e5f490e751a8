// The duplicate groups as a two-level tree: one row per group, its members
// beneath. Rows are made from the snapshot only when a view asks for them,
// so a result with tens of thousands of groups costs nothing to show; what
// a row tells of its file (size, time, whether its bytes are the kept
// patch's) is looked up when the row is first shown.
//
// Each member has a check box: checked is to be moved. A group always keeps
// at least one member unchecked, and the first of those is the patch the
// group keeps: the group is named by it and its members compared with it.
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>

#include <vector>

#include "resolve/resolve_plan.h"
#include "result_snapshot.h"

namespace pchdupes::results {

class DuplicateTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // The path column shows the file's name, the folder column the rest of
  // its path; the tooltips give the whole path.
  enum Column { PathColumn, FolderColumn, KeepColumn, SizeColumn, ModifiedColumn, ContentColumn, ReportColumn,
                ColumnCount };
  enum Role {
    // A member's path bytes (QByteArray); nothing for a group row.
    PathBytesRole = Qt::UserRole + 1,
    // Whether the row is a group (bool).
    IsGroupRole,
    // What the column sorts by: a number or a text.
    SortRole,
    // A member's position in the snapshot's Members (qlonglong).
    MemberRole,
  };

  explicit DuplicateTreeModel(QObject* parent = nullptr);

  // A new result, with no member marked.
  void SetResult(ResultSnapshot result);
  const ResultSnapshot& Result() const { return result_; }

  // Marks.
  bool IsMarked(qsizetype member) const { return marked_[static_cast<std::size_t>(member)]; }
  // Marks as a plan says (its groups those of the result, in order).
  void ApplyPlan(const TResolvePlan& plan);
  void ClearMarks();
  // The groups' paths, as the core takes them.
  std::vector<std::vector<std::string>> GroupPaths() const;
  // The groups with their marks, as the core acts on them; each file is
  // looked at now. With `only`, a marked member moves only where it is true.
  TResolvePlan Plan(const std::vector<bool>* only = nullptr) const;
  qsizetype MarkedCount() const { return markedCount_; }
  quint64 MarkedBytes() const;
  // The member (a position in Members) that group g keeps.
  qsizetype KeeperOf(qsizetype group) const;
  // The group of a member.
  qsizetype GroupOfMember(qsizetype member) const;

  // Looks at a member and the patch its group keeps (or, for the kept one,
  // the patch that would be kept without it) on the disk again: their size
  // and time, and whether they are still duplicates on the compared
  // sections. A member that no longer is stays, is unmarked and cannot be
  // marked until a new search. Returns whether it still is a duplicate.
  bool Recheck(qsizetype member);
  // Whether the last look found the member no longer a duplicate.
  bool IsChanged(qsizetype member) const { return changed_[static_cast<std::size_t>(member)]; }

  // The result without the given members (moved away); a group left with
  // fewer than two goes. The others keep their marks.
  void RemoveMembers(const std::vector<QByteArray>& gone);
  // Puts groups of an earlier result back into this one, after an undo
  // brought their files back: each group's members that are there now join
  // the group that holds one of them, or else form a group of their own
  // when there are two or more. Marks stay as they are; the members that
  // join are not marked. `patchesBack` files came back that the result's
  // search did not see. Returns how many members joined.
  qsizetype Reinstate(const std::vector<QList<QByteArray>>& groups, std::size_t patchesBack);
  // The whole state, to come back to after an undo.
  struct State {
    ResultSnapshot result;
    std::vector<bool> marked;
    std::vector<bool> inProtectedFolder;
  };
  State SaveState() const { return State{result_, marked_, protected_}; }
  void RestoreState(State state);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
  // A mark the user asked for was refused, and why.
  void MarkRefused(const QString& why);
  // The marks changed.
  void MarksChanged();

private:
  // What the file system says of a member, looked up once.
  struct Info {
    bool looked = false;
    bool exists = false;
    quint64 size = 0;
    qint64 modifiedMs = 0;
  };
  enum class Content : char { Unknown, Identical, SameSound, Unreadable, NoLongerDuplicate };

  const Info& InfoOf(qsizetype member) const;
  // The member whose patch the group keeps if `member` is moved.
  qsizetype KeeperWithout(qsizetype member) const;
  Content ContentOf(qsizetype member) const;
  QVariant GroupData(qsizetype group, int column, int role) const;
  QVariant MemberData(qsizetype group, qsizetype row, int column, int role) const;
  QString KeepText(qsizetype group, qsizetype member) const;
  // What out.txt says about a member: the others of its group in normal
  // mode, the next member in fast mode.
  QString ReportText(qsizetype group, qsizetype row) const;
  void GroupChanged(qsizetype group);
  void Reset(ResultSnapshot result, std::vector<bool> marked, std::vector<bool> inProtectedFolder);

  ResultSnapshot result_;
  std::vector<bool> marked_;
  std::vector<bool> protected_;
  std::vector<bool> changed_;
  qsizetype markedCount_ = 0;
  mutable std::vector<Info> info_;
  // Whether a member's bytes are those of its group's kept patch, and which
  // member that was when it was worked out.
  mutable std::vector<Content> content_;
  mutable std::vector<qsizetype> contentKeeper_;
};

}  // namespace pchdupes::results
