// Names as a person may safely read them on a screen: the form the reports
// give control characters, and the characters that change the direction of
// the text around them shown as escapes too, so that no name can reorder,
// hide or break the text it is shown in.
#pragma once

#include <string>
#include <string_view>

namespace pchdupes {

// `text` (bytes, UTF-8 where valid) with every control character written as
// the reports write it (\n, \r, \t, \xHH) and every bidirectional control
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as \uXXXX.
// Everything else is kept byte for byte.
std::string VisibleText(std::string_view text);

}  // namespace pchdupes
