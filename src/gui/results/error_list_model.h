// The files that failed to load, or the folders that could not be read, one
// row each, turned into text as shown: the path, then why it failed.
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

  // `messages`, when given, holds for each path a message that names it
  // ("Cannot read PATH: ..."), and `reasons` the same without the path
  // ("Cannot read: ..."), which the row shows after the path.
  void SetPaths(QList<QByteArray> paths, QList<QByteArray> messages = {}, QList<QByteArray> reasons = {});

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  QList<QByteArray> paths_;
  QList<QByteArray> messages_;
  QList<QByteArray> reasons_;
};

}  // namespace pchdupes::results
