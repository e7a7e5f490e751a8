// Narrows the duplicate tree to the members whose path holds a text,
// ignoring letter case. A group stays when any of its members does and then
// shows just those members; a group row never matches by itself, so that
// its first path in the caption does not bring back the whole group.
#pragma once

#include <QSortFilterProxyModel>

namespace pchdupes::results {

class DuplicateFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit DuplicateFilterModel(QObject* parent = nullptr);

  void SetFilterText(const QString& text);

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
  QString text_;
};

}  // namespace pchdupes::results
