/*
 * Sorts the patches of a list into duplicate groups. Each patch gets a 128-bit XXH3 digest of its
 * filtered slots, and the (digest, position) pairs are sorted so that equal digests lie in runs in
 * list order. Each run is split into classes by SameAs against each class's first member. Classes
 * of two or more become groups, which are ordered by first member and packed into the flat
 * members_, starts_ and groupOf_ arrays of DuplicateGroups.
 */
#include "duplicates.h"

#include <xxhash.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace pchdupes {

namespace {

// Owns one XXH3 state for the whole hashing pass and frees it on leaving scope; copying is deleted
// so that the state is freed once.
struct HashState {
  XXH3_state_t* state = XXH3_createState();
  HashState() {
    if (state == nullptr) throw std::bad_alloc();
  }
  HashState(const HashState&) = delete;
  HashState& operator=(const HashState&) = delete;
  ~HashState() { XXH3_freeState(state); }
};

// The chosen slots' presence and lines. Equal patches (under SameAs) always
// have equal fingerprints; the converse is confirmed with SameAs.
XXH128_hash_t Fingerprint(const TPatch& patch, XXH3_state_t* state) {
  XXH3_128bits_reset(state);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!patch.Filter.Contains(slot)) continue;
    const TSection* section = patch.SlotSection(slot);
    // The presence byte keeps a missing section apart from an empty one, which would otherwise add
    // nothing to the digest.
    const unsigned char present = section != nullptr;
    XXH3_128bits_update(state, &present, 1);
    if (section == nullptr) continue;
    const std::uint64_t length = section->Text().size();
    // The length goes first so that the texts of neighbouring slots cannot run together: "ab" then
    // "c" hashes differently from "a" then "bc".
    XXH3_128bits_update(state, &length, sizeof length);
    XXH3_128bits_update(state, section->Text().data(), section->Text().size());
  }
  return XXH3_128bits_digest(state);
}

constexpr std::size_t kPollEvery = 1024;

}  // namespace

DuplicateGroups FindDuplicateGroups(const TPatchList& patches,
                                    const std::function<void(std::size_t, std::size_t)>& poll) {
  const std::size_t count = patches.Count();
  struct Keyed {
    XXH128_hash_t hash;
    std::uint32_t position;
  };
  std::vector<Keyed> keyed(count);
  {
    HashState hasher;
    for (std::size_t i = 0; i < count; ++i) {
      keyed[i] = Keyed{Fingerprint(*patches[i].Patch, hasher.state), static_cast<std::uint32_t>(i)};
      if (poll && i % kPollEvery == 0) poll(i, i);
    }
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // Position as the last key keeps each run in list order, so a class's first member is its
    // lowest position.
    return std::tie(a.hash.high64, a.hash.low64, a.position) < std::tie(b.hash.high64, b.hash.low64, b.position);
  });

  // Within a run of equal fingerprints, split into classes by SameAs against
  // each class's first member (in list order), so that even a collision of
  // fingerprints cannot join two different patches.
  std::vector<std::vector<std::uint32_t>> groups;
  std::vector<std::vector<std::uint32_t>> classes;
  std::size_t sinceLastPoll = 0;
  for (std::size_t begin = 0; begin < count;) {
    std::size_t end = begin + 1;
    while (end < count && keyed[end].hash.high64 == keyed[begin].hash.high64 &&
           keyed[end].hash.low64 == keyed[begin].hash.low64)
      ++end;
    // A run of one has a digest no other patch shares, so it has no duplicate.
    if (end - begin > 1) {
      classes.clear();
      for (std::size_t k = begin; k < end; ++k) {
        const std::uint32_t position = keyed[k].position;
        const TPatch& patch = *patches[position].Patch;
        auto home = std::find_if(classes.begin(), classes.end(), [&](const std::vector<std::uint32_t>& members) {
          return patches[members.front()].Patch->SameAs(&patch);
        });
        if (home == classes.end())
          classes.push_back({position});
        else
          home->push_back(position);
        if (poll && ++sinceLastPoll >= kPollEvery) {
          sinceLastPoll = 0;
          poll(classes.front().front(), position);
        }
      }
      // A class of one is a patch that shared a digest only by collision; it joins no group.
      for (std::vector<std::uint32_t>& members : classes)
        if (members.size() > 1) groups.push_back(std::move(members));
    }
    begin = end;
  }
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });

  DuplicateGroups result;
  result.groupOf_.assign(count, DuplicateGroups::kNoGroup);
  result.starts_.reserve(groups.size() + 1);
  // Example: groups {1,4} and {2,7,9} give members_ {1,4,2,7,9} and starts_ {0,2,5}, and groupOf_
  // holds 0 at 1 and 4 and 1 at 2, 7 and 9.
  for (const std::vector<std::uint32_t>& members : groups) {
    const auto g = static_cast<std::uint32_t>(result.starts_.size());
    result.starts_.push_back(static_cast<std::uint32_t>(result.members_.size()));
    for (std::uint32_t position : members) result.groupOf_[position] = g;
    result.members_.insert(result.members_.end(), members.begin(), members.end());
  }
  // The closing offset lets Group(g) read starts_[g + 1] for the last group; with no groups,
  // starts_ is {0} and GroupCount is 0.
  result.starts_.push_back(static_cast<std::uint32_t>(result.members_.size()));
  return result;
}

}  // namespace pchdupes
