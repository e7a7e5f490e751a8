// The files that failed to load, or the folders that could not be read, one
// row each, turned into text as shown: the path, then why it failed.
#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

#include "base/errors.h"

namespace pchdupes::results {

class ErrorListModel : public QAbstractListModel {
  Q_OBJECT
public:
  // A row's path bytes (QByteArray).
  static constexpr int PathBytesRole = Qt::UserRole + 1;

  explicit ErrorListModel(QObject* parent = nullptr);

  // `failures`, when given, holds for each path why it failed: the row
  // shows its sentence without the path after the path, and its tooltip the
  // whole sentence.
  void SetPaths(std::vector<std::string> paths, std::vector<TFailure> failures = {});

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  std::vector<std::string> paths_;
  std::vector<TFailure> failures_;
};

}  // namespace pchdupes::results
