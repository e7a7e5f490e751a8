// A 128-bit digest of the part of a patch that SameAs looks at.
#pragma once

#include <compare>
#include <cstdint>

#include "read/patch.h"

namespace pchdupes {

struct TFingerprint {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend bool operator==(const TFingerprint&, const TFingerprint&) = default;
  friend auto operator<=>(const TFingerprint&, const TFingerprint&) = default;
};

// The presence and the lines of the slots in the patch's Filter. Patches that
// SameAs finds equal always have equal fingerprints; the converse holds only
// with overwhelming likelihood, so a match is still confirmed with SameAs.
TFingerprint FingerprintOf(const TPatch& patch);

}  // namespace pchdupes
