// The groups of a result as a two-level tree for a Qt view: one row per
// group on show, its members beneath in the order of the sort. It binds the
// result table both windows share to Qt's roles: which groups the path
// filter shows, the sort, what the rows say, their headings and tooltips
// and the ticks are the table's; the marks, the kept patch of each group
// and what a move leaves are its model's. Rows are made only when a view
// asks for them, so a result with tens of thousands of groups costs nothing
// to show; what a row tells of its file is looked up when it is first shown.
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

#include "resolve/resolve.h"
#include "resolve/resolve_plan.h"
#include "resolve/undo.h"
#include "result_table.h"
#include "results_model.h"

namespace pchdupes::results {

class DuplicateTreeModel : public QAbstractItemModel, private app::ResultTableView {
  Q_OBJECT
public:
  // The path column shows the file's name, the folder column the rest of
  // its path; the tooltips give the whole path. As app::ResultColumn.
  enum Column { PathColumn, FolderColumn, KeepColumn, SizeColumn, ModifiedColumn, ContentColumn, ReportColumn,
                ColumnCount };
  enum Role {
    // A member's path bytes (QByteArray); nothing for a group row.
    PathBytesRole = Qt::UserRole + 1,
    // Whether the row is a group (bool).
    IsGroupRole,
    // A member's position in the groups' members (qlonglong).
    MemberRole,
    // Whether a member's path holds the path filter's text (bool; never
    // for a group or without a text).
    MatchesPathFilterRole,
  };

  explicit DuplicateTreeModel(QObject* parent = nullptr);

  // A new result, with no member marked and no path filter.
  void SetResult(app::ResultGroups groups, TSectionSet sections);
  const app::ResultGroups& Groups() const { return model_.Groups(); }
  bool Similar() const { return model_.Groups().similar; }

  // The path filter: the groups with a member whose path holds the text,
  // ignoring letter case, each with all its members, so that what a match
  // duplicates stays in sight; a group row never matches by itself. Sized
  // for results of hundreds of thousands of patches: the view is reset,
  // which costs it less than hearing of each group that comes or goes.
  void SetPathFilter(const QString& text);
  QString PathFilter() const { return QString::fromStdString(model_.PathFilter()); }
  qsizetype MatchCount() const { return static_cast<qsizetype>(model_.MatchCount()); }

  // Marks.
  bool IsMarked(qsizetype member) const { return model_.IsMarked(static_cast<std::size_t>(member)); }
  // Marks as a plan says (its groups those of the result, in order).
  void ApplyPlan(const TResolvePlan& plan);
  QString ClearMarks();
  // Marks by keep rules and protected folders; returns what was marked.
  QString MarkByRules(const std::vector<KeepRule>& rules, const std::vector<std::string>& protectedFolders,
                      bool includeAllComparedMissing);
  // The groups' paths, as the core takes them.
  std::vector<std::vector<std::string>> GroupPaths() const { return model_.GroupPaths(); }
  // The groups with their marks, as the core acts on them; each file is
  // looked at now. With `only`, a marked member moves only where it is true.
  TResolvePlan Plan(const std::vector<bool>* only = nullptr) const { return model_.Plan(only); }
  qsizetype MarkedCount() const { return static_cast<qsizetype>(model_.MarkedCount()); }
  quint64 MarkedBytes() const { return model_.MarkedBytes(); }
  // The member (a position in the groups' members) that group g keeps.
  qsizetype KeeperOf(qsizetype group) const;
  qsizetype GroupOfMember(qsizetype member) const;
  // Whether the last look found the member no longer a duplicate.
  bool IsChanged(qsizetype member) const { return model_.IsChanged(static_cast<std::size_t>(member)); }

  // The two patches the comparison shows for a row (the table's
  // ComparedFor), the member looked at on the disk again first.
  std::pair<QByteArray, QByteArray> ComparedFor(const QModelIndex& index);
  // The row of a member while its group is on show, or an invalid index.
  QModelIndex IndexOfMember(qsizetype member) const;
  // The member on a row, or -1 for a group row or none.
  qsizetype MemberOf(const QModelIndex& index) const;

  // Acting on the marks, as the shared model says (its MoveStarting and
  // the rest); the rows follow what a move or an undo leaves of the list.
  void MoveStarting(const std::vector<bool>* only) { model_.MoveStarting(only); }
  app::ResultsModel::Summary MoveFailed(const std::string& why) { return model_.MoveFailed(why); }
  app::ResultsModel::Summary MoveEnded(const TResolveResult& result, const std::string& journal);
  app::ResultsModel::Summary UndoEnded(const TUndoResult& result);
  // The shared model's marks, or its groups, were changed from outside:
  // the rows follow. A change of groups is bracketed by the two calls.
  void MarksApplied();
  void GroupsChanging();
  void GroupsChanged();

  // The shared table and its model.
  app::ResultTable& Table() { return table_; }
  const app::ResultTable& Table() const { return table_; }
  app::ResultsModel& Shared() { return model_; }
  const app::ResultsModel& Shared() const { return model_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override { return rowCount(parent) > 0; }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Sorts the members within their groups; a column below 0 gives back
  // list order. The selection stays with its rows.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
  // A mark the user asked for was refused, and why.
  void MarkRefused(const QString& why);
  // The marks changed.
  void MarksChanged();

private:
  void RowsChanging() override;
  void RowsChanged() override;
  void GroupChanged(std::size_t group) override;
  // The table's row behind an index of this model.
  app::ResultRow RowAt(const QModelIndex& index) const;
  // What the table changes in between is one reset of the view.
  template <typename Change>
  auto Reset(Change change);

  app::ResultTable table_;
  app::ResultsModel& model_ = table_.Model();
  // A reset of the view is under way: the table's own news of it is not told again.
  bool resetting_ = false;
};

}  // namespace pchdupes::results
