#include "size_text.h"

#include <QCoreApplication>

namespace pchdupes::results {

QString SizeText(quint64 bytes) {
  if (bytes < 1024)
    return bytes == 1 ? QCoreApplication::translate("SizeText", "1 byte")
                      : QCoreApplication::translate("SizeText", "%1 bytes").arg(bytes);
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  // The C locale's point, as the command line writes it.
  return QString::number(value, 'f', 1) + ' ' + QLatin1String(kUnits[unit]);
}

}  // namespace pchdupes::results
