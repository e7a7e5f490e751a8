#include <windows.h>

#include "character_columns.h"

namespace pchdupes::cli {

std::size_t ColumnsOf(char32_t c) {
  // The character as UTF-16: one unit, or a surrogate pair.
  wchar_t units[2];
  int count = 1;
  if (c < 0x10000) {
    units[0] = static_cast<wchar_t>(c);
  } else {
    const char32_t above = c - 0x10000;
    units[0] = static_cast<wchar_t>(0xD800 + (above >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + (above & 0x3FF));
    count = 2;
  }
  WORD types[2] = {0, 0};
  if (!GetStringTypeW(CT_CTYPE3, units, count, types)) return 1;
  if (types[0] & C3_NONSPACING) return 0;
  return (types[0] & (C3_FULLWIDTH | C3_IDEOGRAPH)) ? 2 : 1;
}

}  // namespace pchdupes::cli
