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
  WORD kinds[2] = {0, 0};
  if (!GetStringTypeW(CT_CTYPE3, units, count, types) || !GetStringTypeW(CT_CTYPE1, units, count, kinds)) return 1;
  // A combining mark is nonspacing and no letter: a letter that carries a
  // diacritic (é) is nonspacing to the system as well. Format characters
  // (a zero-width space or joiner) are controls to it.
  if ((types[0] & C3_NONSPACING) != 0 && (types[0] & C3_ALPHA) == 0) return 0;
  if (c > 0x9F && (kinds[0] & C1_CNTRL) != 0) return 0;
  const bool kana = (types[0] & (C3_HIRAGANA | C3_KATAKANA)) != 0 && (types[0] & C3_HALFWIDTH) == 0;
  // Hangul has no type of its own: its syllables and leading consonants.
  const bool hangul = (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x115F);
  return (types[0] & (C3_FULLWIDTH | C3_IDEOGRAPH)) != 0 || kana || hangul ? 2 : 1;
}

}  // namespace pchdupes::cli
