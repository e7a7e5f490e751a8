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

class TFingerprintState;

// The presence and the lines of the slots in the patch's Filter. Patches that
// SameAs finds equal always have equal fingerprints; the converse holds only
// with overwhelming likelihood, so a match is still confirmed with SameAs.
TFingerprint FingerprintOf(const TPatch& patch, TFingerprintState& state);

// The hashing state FingerprintOf works in. Making one costs an allocation,
// so a thread that fingerprints many patches makes one and hands it to every
// call; it belongs to that thread alone. (It is not a thread_local: with
// mingw-w64's threads, the storage of a thread_local is freed before its
// destructor runs, which then frees a pointer read from memory that may
// already belong to something else.)
class TFingerprintState {
public:
  TFingerprintState();
  TFingerprintState(const TFingerprintState&) = delete;
  TFingerprintState& operator=(const TFingerprintState&) = delete;
  ~TFingerprintState();

private:
  friend TFingerprint FingerprintOf(const TPatch& patch, TFingerprintState& state);
  // An XXH3_state_t, whose type xxhash.h names otherwise where it is built
  // inline, so it is only named in fingerprint.cpp.
  void* state_;
};

}  // namespace pchdupes
