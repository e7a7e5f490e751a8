#include "report/visible_text.h"

#include <cstddef>

#include "report/report.h"

namespace pchdupes {

namespace {

// The code point of a bidirectional control encoded at text[at], with the
// length of its encoding; 0 when there is none there.
char32_t BidiControlAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (at + 1 < text.size() && byte(0) == 0xD8 && byte(1) == 0x9C) {
    length = 2;
    return U'\u061C';
  }
  // The three-byte form needs text[at + 2] to lie inside the text, and it must start with 0xE2.
  if (at + 2 >= text.size() || byte(0) != 0xE2) return 0;
  // The low six bits of the second and third bytes make up the point: E2 80 8E gives 0x2000 +
  // 0x0E, which is U+200E, and E2 81 A6 gives 0x2000 + 0x40 + 0x26, which is U+2066.
  const char32_t point = 0x2000 + ((byte(1) & 0x3F) << 6) + (byte(2) & 0x3F);
  const bool bidi = (byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE))) ||
                    (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9);
  if (!bidi) return 0;
  length = 3;
  return point;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t plainFrom = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const char32_t control = BidiControlAt(text, at, length);
    if (control == 0) {
      // Other bytes only advance `at`; they are copied later as part of the run that starts at
      // plainFrom.
      ++at;
      continue;
    }
    AppendReportForm(shown, text.substr(plainFrom, at - plainFrom));
    constexpr char kHex[] = "0123456789ABCDEF";
    shown += "\\u";
    // Four hex digits are written from the top nibble down; every point matched here is below
    // 0x10000, so four are enough.
    for (int shift = 12; shift >= 0; shift -= 4) shown.push_back(kHex[(control >> shift) & 0xF]);
    at += length;
    plainFrom = at;
  }
  AppendReportForm(shown, text.substr(plainFrom));
  return shown;
}

}  // namespace pchdupes
