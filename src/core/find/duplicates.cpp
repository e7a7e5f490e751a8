/*
 * Groups the patches of a list into duplicate classes. Each patch's fingerprint, reused from the
 * loader when still valid, is sorted together with its position. Runs of equal fingerprints are
 * split by SameAs against each class's first member, and classes of two or more are packed,
 * ordered by first member, into the flat arrays of DuplicateGroups.
 */
#include "find/duplicates.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace pchdupes {

namespace {

// The fingerprint the loader made, while it is still the patch's own.
TFingerprint FingerprintOf(const TPatchEntry& entry, TFingerprintState& state) {
  // The stored fingerprint counts only if it was made under the Filter the patch carries now;
  // otherwise it is computed afresh in `state`.
  if (entry.HasFingerprint && entry.FingerprintFilter == entry.Patch->Filter) return entry.Fingerprint;
  return FingerprintOf(*entry.Patch, state);
}

constexpr std::size_t kPollEvery = 1024;

}  // namespace

DuplicateGroups FindDuplicateGroups(const TPatchList& patches,
                                    const std::function<void(std::size_t, std::size_t)>& poll) {
  const std::size_t count = patches.Count();
  struct Keyed {
    TFingerprint hash;
    std::uint32_t position;
  };
  std::vector<Keyed> keyed(count);
  // One hashing state serves every patch, sparing an allocation per call.
  TFingerprintState state;
  for (std::size_t i = 0; i < count; ++i) {
    keyed[i] = Keyed{FingerprintOf(patches[i], state), static_cast<std::uint32_t>(i)};
    // Polls at positions 0, 1024, 2048 and so on, passing the same position twice.
    if (poll && i % kPollEvery == 0) poll(i, i);
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.hash, a.position) < std::tie(b.hash, b.position);
  });

  // Within a run of equal fingerprints, split into classes by SameAs against
  // each class's first member (in list order), so that even a collision of
  // fingerprints cannot join two different patches.
  std::vector<std::vector<std::uint32_t>> groups;
  std::vector<std::vector<std::uint32_t>> classes;
  std::size_t sinceLastPoll = 0;
  for (std::size_t begin = 0; begin < count;) {
    std::size_t end = begin + 1;
    while (end < count && keyed[end].hash == keyed[begin].hash) ++end;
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
          // The count runs across runs, so a poll comes after every 1024 patches checked and names
          // the head of the run's first class and the patch in hand.
          poll(classes.front().front(), position);
        }
      }
      for (std::vector<std::uint32_t>& members : classes)
        if (members.size() > 1) groups.push_back(std::move(members));
    }
    begin = end;
  }
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });

  DuplicateGroups result;
  result.groupOf_.assign(count, DuplicateGroups::kNoGroup);
  result.starts_.reserve(groups.size() + 1);
  for (const std::vector<std::uint32_t>& members : groups) {
    const auto g = static_cast<std::uint32_t>(result.starts_.size());
    result.starts_.push_back(static_cast<std::uint32_t>(result.members_.size()));
    for (std::uint32_t position : members) result.groupOf_[position] = g;
    result.members_.insert(result.members_.end(), members.begin(), members.end());
  }
  // The closing offset lets Group read starts_[g + 1] for the last group, and leaves starts_ as
  // {0} when there is no group.
  result.starts_.push_back(static_cast<std::uint32_t>(result.members_.size()));
  return result;
}

}  // namespace pchdupes
