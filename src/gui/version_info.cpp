/*
 * Reads Key=Value lines from the embedded resource, or from a given file, into the global value
 * table, matching each key against VersionInfoKeys.
 */
#include "version_info.h"

#include <QFile>
#include <QStringList>

namespace pchdupes {

std::array<QString, kVersionInfoCount> VersionInfoValues;

void ReadVersionInfo() { ReadVersionInfo(QString::fromLatin1(kVersionInfoResource)); }

void ReadVersionInfo(const QString& tablePath) {
  // Reset first, so an unreadable table leaves every value Unknown and nothing from an earlier
  // read survives.
  VersionInfoValues.fill(QString::fromLatin1(kUnknownVersionValue));

  QFile table(tablePath);
  if (!table.open(QIODevice::ReadOnly)) return;
  const QStringList lines = QString::fromUtf8(table.readAll()).split(QLatin1Char('\n'));
  for (const QString& rawLine : lines) {
    const QString line = rawLine.endsWith(QLatin1Char('\r')) ? rawLine.chopped(1) : rawLine;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // A line with no '=' or with an empty key is skipped; only the first '=' splits the line, so a
    // value may hold more of them.
    if (equals <= 0) continue;
    const QString key = line.left(equals);
    for (int k = 0; k < kVersionInfoCount; ++k) {
      if (key == QLatin1String(VersionInfoKeys[static_cast<std::size_t>(k)])) {
        VersionInfoValues[static_cast<std::size_t>(k)] = line.mid(equals + 1);
      }
    }
  }
}

}  // namespace pchdupes
