// The files that failed to load, one row each, turned into text as shown.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>

namespace pchdupes::results {

class ErrorListModel : public QAbstractListModel {
  Q_OBJECT
public:
  // A row's path bytes (QByteArray).
  static constexpr int PathBytesRole = Qt::UserRole + 1;

  explicit ErrorListModel(QObject* parent = nullptr);

  void SetPaths(QList<QByteArray> paths);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  QList<QByteArray> paths_;
};

}  // namespace pchdupes::results
