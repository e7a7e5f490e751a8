#include "error_list_model.h"

#include "desktop_paths.h"

namespace pchdupes::results {

ErrorListModel::ErrorListModel(QObject* parent) : QAbstractListModel(parent) {}

void ErrorListModel::SetPaths(QList<QByteArray> paths, QList<QByteArray> messages, QList<QByteArray> reasons) {
  beginResetModel();
  paths_ = std::move(paths);
  messages_ = std::move(messages);
  messages_.resize(paths_.size());
  reasons_ = std::move(reasons);
  reasons_.resize(paths_.size());
  endResetModel();
}

int ErrorListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant ErrorListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= paths_.size()) return {};
  const QByteArray& path = paths_[index.row()];
  const QByteArray& message = messages_[index.row()];
  const QByteArray& reason = reasons_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      if (reason.isEmpty()) return VisibleText(path);
      return VisibleText(path) + QStringLiteral("  \u2014  ") + VisibleText(reason);
    case Qt::ToolTipRole:
      return message.isEmpty() ? VisibleText(path) : VisibleText(message);
    case PathBytesRole:
      return path;
    default:
      return {};
  }
}

}  // namespace pchdupes::results
