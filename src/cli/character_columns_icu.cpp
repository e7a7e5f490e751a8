/*
 * Counts a character's terminal columns from ICU's general category and East Asian width.
 */
#include <unicode/uchar.h>

#include "character_columns.h"

namespace pchdupes::cli {

std::size_t ColumnsOf(char32_t c) {
  const auto character = static_cast<UChar32>(c);
  const auto category = u_charType(character);
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) return 0;
  const auto eastAsian = u_getIntPropertyValue(character, UCHAR_EAST_ASIAN_WIDTH);
  // Ambiguous, narrow and neutral widths all fall through to 1.
  return eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH ? 2 : 1;
}

}  // namespace pchdupes::cli
