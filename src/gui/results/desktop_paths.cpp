#include "desktop_paths.h"

#include <QFile>

#include "platform/files.h"
#include "report/visible_text.h"

namespace pchdupes::results {

QString DisplayPath(const QByteArray& path) { return QFile::decodeName(path); }

QString VisibleText(const QByteArray& path) {
  const std::string shown =
      pchdupes::VisibleText(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
  return QFile::decodeName(QByteArray(shown.data(), static_cast<qsizetype>(shown.size())));
}

QUrl FileUrl(const QByteArray& path) {
  // A search started from a relative root has relative paths; a URL needs
  // the whole path, taken in bytes as well.
  QByteArray absolute = path;
  if (!absolute.startsWith('/')) {
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    absolute = QByteArray::fromStdString(current) + '/' + path;
  }
  const QString text = DisplayPath(absolute);
  if (QFile::encodeName(text) == absolute) return QUrl::fromLocalFile(text);
  // Percent-encoding keeps every byte; QUrl leaves sequences that are not
  // UTF-8 encoded instead of replacing them.
  return QUrl::fromEncoded("file://" + absolute.toPercentEncoding("/"), QUrl::StrictMode);
}

QByteArray ContainingFolder(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  if (slash == 0) return QByteArrayLiteral("/");
  return path.left(slash);
}

bool PathExists(const QByteArray& path) { return platform::Status(path.toStdString()).exists; }

}  // namespace pchdupes::results
