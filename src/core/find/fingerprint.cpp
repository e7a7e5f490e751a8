/*
 * Keeps an XXH3 state behind an opaque pointer and hashes the filtered slots of a patch into a
 * 128-bit TFingerprint, each slot as a presence byte followed, if present, by its length and text.
 */
#include "find/fingerprint.h"

#include <xxhash.h>

#include <new>

namespace pchdupes {

TFingerprintState::TFingerprintState() : state_(XXH3_createState()) {
  // A failed allocation throws rather than leaving a null state for FingerprintOf.
  if (state_ == nullptr) throw std::bad_alloc();
}

TFingerprintState::~TFingerprintState() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

TFingerprint FingerprintOf(const TPatch& patch, TFingerprintState& hashing) {
  XXH3_state_t* const state = static_cast<XXH3_state_t*>(hashing.state_);
  // The reset comes first, so that nothing of the patch last hashed in this state carries over.
  XXH3_128bits_reset(state);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!patch.Filter.Contains(slot)) continue;
    const TSection* section = patch.SlotSection(slot);
    const unsigned char present = section != nullptr;
    XXH3_128bits_update(state, &present, 1);
    if (section == nullptr) continue;
    // The length first, so that the texts of two slots cannot run together.
    const std::string_view text = section->Text();
    const std::uint64_t length = text.size();
    XXH3_128bits_update(state, &length, sizeof length);
    XXH3_128bits_update(state, text.data(), text.size());
  }
  const XXH128_hash_t digest = XXH3_128bits_digest(state);
  return TFingerprint{digest.high64, digest.low64};
}

}  // namespace pchdupes
