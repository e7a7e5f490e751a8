/*
 * Hashes bytes with 128-bit XXH3 and writes the digest as hexadecimal text, high half first.
 */
#include "base/digest.h"

#include <cstdio>

#include <xxhash.h>

namespace pchdupes {

TContentDigest DigestOf(std::string_view bytes) {
  const XXH128_hash_t digest = XXH3_128bits(bytes.data(), bytes.size());
  return TContentDigest{digest.high64, digest.low64};
}

std::string DigestText(const TContentDigest& digest) {
  // Each half is padded to 16 digits, so the 32 digits and the null fit in 40.
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(digest.high),
                static_cast<unsigned long long>(digest.low));
  return text;
}

}  // namespace pchdupes
