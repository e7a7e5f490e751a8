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

#include <string>
#include <utility>
#include <vector>

#include "resolve/resolve_plan.h"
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
    // Whether a member's path holds the path filter's text (bool; never
    // for a group or without a text).
    MatchesPathFilterRole,
  };

  explicit DuplicateTreeModel(QObject* parent = nullptr);

  // A new result, with no member marked and no path filter.
  void SetResult(app::ResultGroups groups, TSectionSet sections);

  // The path filter: the groups with a member whose path holds the text,
  // ignoring letter case, each with all its members, so that what a match
  // duplicates stays in sight; a group row never matches by itself. Sized
  // for results of hundreds of thousands of patches: the view is reset,
  // which costs it less than hearing of each group that comes or goes.
  void SetPathFilter(const QString& text);

  // The two patches the comparison shows for a row (the table's
  // ComparedFor), the member looked at on the disk again first.
  std::pair<QByteArray, QByteArray> ComparedFor(const QModelIndex& index);
  // Space on the selected rows: ticks their members, or clears them when
  // all are ticked (the table's TickAll); a refusal is told by MarkRefused.
  void TickRows(const QModelIndexList& rows);
  // The row of a member while its group is on show, or an invalid index.
  QModelIndex IndexOfMember(qsizetype member) const;
  // The member on a row, or -1 for a group row or none.
  qsizetype MemberOf(const QModelIndex& index) const;

  // The shared model's marks, or its groups, were changed by the move
  // workflow: the rows follow. A change of groups is bracketed by the two
  // calls.
  void MarksApplied();
  void GroupsChanging();
  void GroupsChanged();

  // Marks as a plan made on GroupPaths() says (its groups those of the
  // result, in order).
  void ApplyPlan(const TResolvePlan& plan);
  std::vector<std::vector<std::string>> GroupPaths() const { return model_.GroupPaths(); }
  qsizetype MarkedCount() const { return static_cast<qsizetype>(model_.MarkedCount()); }

  // The shared model, which the move workflow acts on.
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

  app::ResultTable table_;
  app::ResultsModel& model_ = table_.Model();
  // A reset of the view is under way: the table's own news of it is not told again.
  bool resetting_ = false;
};

}  // namespace pchdupes::results
