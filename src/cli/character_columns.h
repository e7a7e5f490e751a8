// How many columns of a terminal a character takes: 0 for a mark that goes
// with the character before it, 2 for a wide (East Asian) one, else 1. ICU
// tells on POSIX systems, the system's own character types on Windows.
#pragma once

#include <cstddef>

namespace pchdupes::cli {

std::size_t ColumnsOf(char32_t c);

}  // namespace pchdupes::cli
