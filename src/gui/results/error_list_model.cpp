/*
 * Lists paths with optional failures for a Qt view, one row per path; a failure belongs to the
 * path at the same position. The text shown passes through VisibleText, while PathBytesRole gives
 * the raw bytes.
 */
#include "error_list_model.h"

#include "desktop_paths.h"

namespace pchdupes::results {

namespace {

// Control characters in a name are written as visible escapes so they cannot upset the row's text.
QString Shown(const std::string& bytes) { return VisibleText(QByteArray::fromStdString(bytes)); }

}  // namespace

ErrorListModel::ErrorListModel(QObject* parent) : QAbstractListModel(parent) {}

void ErrorListModel::SetPaths(std::vector<std::string> paths, std::vector<TFailure> failures) {
  beginResetModel();
  paths_ = std::move(paths);
  failures_ = std::move(failures);
  endResetModel();
}

int ErrorListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant ErrorListModel::data(const QModelIndex& index, int role) const {
  const auto row = static_cast<std::size_t>(index.row());
  if (!index.isValid() || row >= paths_.size()) return {};
  const std::string& path = paths_[row];
  // There may be fewer failures than paths; a path without a failure shows on its own.
  const TFailure* failure = row < failures_.size() ? &failures_[row] : nullptr;
  switch (role) {
    case Qt::DisplayRole:
      if (failure == nullptr) return Shown(path);
      // The row shows the path, a dash, then the failure without its path, so the path does not
      // appear twice.
      return Shown(path) + QStringLiteral("  \u2014  ") + Shown(failure->WithoutPath());
    case Qt::ToolTipRole: return Shown(failure == nullptr ? path : failure->Message());
    case PathBytesRole: return QByteArray::fromStdString(path);
    default: return {};
  }
}

}  // namespace pchdupes::results
