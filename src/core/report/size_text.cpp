/*
 * Formats a byte count as exact bytes below 1024, and otherwise in KiB up to TiB with one decimal.
 */
#include "report/size_text.h"

#include <cstdio>

namespace pchdupes {

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return bytes == 1 ? "1 byte" : std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // Scaling stops at TiB: for example, 1536 bytes gives "1.5 KiB", and sizes beyond 1024 TiB stay
  // in TiB.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace pchdupes
