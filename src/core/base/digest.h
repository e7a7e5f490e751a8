// The one digest of bytes in the program: xxh128 of a file's bytes as they
// were read, and its text as journals, reports and the windows give it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pchdupes {

struct TContentDigest {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend bool operator==(const TContentDigest&, const TContentDigest&) = default;
};

TContentDigest DigestOf(std::string_view bytes);
// The digest in 32 hexadecimal digits.
std::string DigestText(const TContentDigest& digest);

}  // namespace pchdupes
