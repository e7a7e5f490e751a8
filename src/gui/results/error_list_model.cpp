#include "error_list_model.h"

#include "desktop_paths.h"

namespace pchdupes::results {

ErrorListModel::ErrorListModel(QObject* parent) : QAbstractListModel(parent) {}

void ErrorListModel::SetPaths(QList<QByteArray> paths) {
  beginResetModel();
  paths_ = std::move(paths);
  endResetModel();
}

int ErrorListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant ErrorListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= paths_.size()) return {};
  const QByteArray& path = paths_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return DisplayPath(path);
    case PathBytesRole:
      return path;
    default:
      return {};
  }
}

}  // namespace pchdupes::results
