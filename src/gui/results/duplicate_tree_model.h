// The duplicate groups as a two-level tree: one row per group, its members
// beneath. Rows are made from the snapshot only when a view asks for them,
// so a result with tens of thousands of groups costs nothing to show.
#pragma once

#include <QAbstractItemModel>

#include "result_snapshot.h"

namespace pchdupes::results {

class DuplicateTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Column { PathColumn, ReportColumn, ColumnCount };
  enum Role {
    // A member's path bytes (QByteArray); nothing for a group row.
    PathBytesRole = Qt::UserRole + 1,
    // Whether the row is a group (bool).
    IsGroupRole,
  };

  explicit DuplicateTreeModel(QObject* parent = nullptr);

  void SetResult(ResultSnapshot result);
  const ResultSnapshot& Result() const { return result_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  // What out.txt says about a member: the others of its group in normal
  // mode, the next member in fast mode.
  QString ReportText(qsizetype group, qsizetype member) const;

  ResultSnapshot result_;
};

}  // namespace pchdupes::results
