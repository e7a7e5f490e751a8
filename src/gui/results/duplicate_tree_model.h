// The duplicate groups as a two-level tree: one row per group, its members
// beneath, over the result table both windows share: what the rows say,
// their headings and tooltips, the ticks and the sort are the table's, the
// marks, the kept patch of each group and what a move leaves its model's.
// Rows are made only when a view asks for them, so a result with tens of
// thousands of groups costs nothing to show; what a row tells of its file is
// looked up when the row is first shown.
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>

#include <utility>
#include <vector>

#include "resolve/resolve.h"
#include "resolve/resolve_plan.h"
#include "resolve/undo.h"
#include "result_table.h"
#include "results_model.h"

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
    // A member's position in the groups' members (qlonglong).
    MemberRole,
  };

  explicit DuplicateTreeModel(QObject* parent = nullptr);

  // A new result, with no member marked.
  void SetResult(app::ResultGroups groups, TSectionSet sections);
  const app::ResultGroups& Groups() const { return model_.Groups(); }
  bool Similar() const { return model_.Groups().similar; }

  // Marks.
  bool IsMarked(qsizetype member) const { return model_.IsMarked(static_cast<std::size_t>(member)); }
  // Marks as a plan says (its groups those of the result, in order).
  void ApplyPlan(const TResolvePlan& plan);
  QString ClearMarks();
  // Marks by keep rules and protected folders; returns what was marked.
  QString MarkByRules(const std::vector<KeepRule>& rules, const std::vector<std::string>& protectedFolders,
                      bool includeAllComparedMissing);
  // The groups' paths, as the core takes them.
  std::vector<std::vector<std::string>> GroupPaths() const;
  // The groups with their marks, as the core acts on them; each file is
  // looked at now. With `only`, a marked member moves only where it is true.
  TResolvePlan Plan(const std::vector<bool>* only = nullptr) const;
  qsizetype MarkedCount() const { return static_cast<qsizetype>(model_.MarkedCount()); }
  quint64 MarkedBytes() const { return model_.MarkedBytes(); }
  // The member (a position in the groups' members) that group g keeps.
  qsizetype KeeperOf(qsizetype group) const;
  // The group of a member.
  qsizetype GroupOfMember(qsizetype member) const;

  // Looks at a member and the patch its group keeps (or, for the kept one,
  // the patch that would be kept without it) on the disk again: their size
  // and time, and whether they are still duplicates on the compared
  // sections. A member that no longer is stays, is unmarked and cannot be
  // marked until a new search. Returns whether it still is a duplicate.
  bool Recheck(qsizetype member);
  // The two patches the comparison shows for a row (the table's
  // ComparedFor), the member looked at on the disk again first.
  std::pair<QByteArray, QByteArray> ComparedFor(const QModelIndex& index);
  // Whether the last look found the member no longer a duplicate.
  bool IsChanged(qsizetype member) const { return model_.IsChanged(static_cast<std::size_t>(member)); }

  // Acting on the marks, as the shared model says (its MoveStarting and
  // the rest); the rows follow what a move or an undo leaves of the list.
  void MoveStarting(const std::vector<bool>* only) { model_.MoveStarting(only); }
  app::ResultsModel::Summary MoveFailed(const std::string& why) { return model_.MoveFailed(why); }
  app::ResultsModel::Summary MoveEnded(const TResolveResult& result, const std::string& journal);
  app::ResultsModel::Summary UndoEnded(const TUndoResult& result);

  // The shared table and its model: the path filter, the sort and the
  // texts the windows show are theirs.
  app::ResultTable& Table() { return table_; }
  const app::ResultTable& Table() const { return table_; }
  app::ResultsModel& Shared() { return model_; }
  const app::ResultsModel& Shared() const { return model_; }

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
  QVariant GroupData(qsizetype group, int column, int role) const;
  QVariant MemberData(qsizetype group, qsizetype row, int column, int role) const;
  void GroupChanged(qsizetype group);
  qsizetype Start(qsizetype group) const { return static_cast<qsizetype>(model_.Groups().starts[group]); }
  qsizetype GroupSize(qsizetype group) const {
    return static_cast<qsizetype>(model_.Groups().GroupSize(static_cast<std::size_t>(group)));
  }
  QByteArray Path(qsizetype member) const {
    return QByteArray::fromStdString(model_.Groups().members[static_cast<std::size_t>(member)]);
  }

  app::ResultTable table_;
  app::ResultsModel& model_ = table_.Model();
};

}  // namespace pchdupes::results
