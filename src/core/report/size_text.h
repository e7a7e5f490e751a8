// A size as every front end writes it: "1 byte", "N bytes", "1.5 KiB", ...
#pragma once

#include <cstdint>
#include <string>

namespace pchdupes {

// In binary units above 1023 bytes, one decimal, with the C locale's point.
std::string SizeText(std::uint64_t bytes);

}  // namespace pchdupes
