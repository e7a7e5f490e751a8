#include "similar_patches.h"

#include <xxhash.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "line_distance.h"

namespace pchdupes {

// How the candidates are found, and why none is missed.
//
// Each class's chosen lines are tokens: a line's hash, seeded with its slot,
// so that the same line in two slots is two tokens. For a limit K the tokens
// are dealt into B = 2K + 1 blocks by their own hash: block j holds, in
// order, the tokens whose hash falls in j. Where a token goes depends on
// nothing but its content, never on its position, so an added or removed
// line moves no other line between blocks.
//
// Claim: two classes within K of each other have some block whose tokens are
// the same in both, in the same order.
// Proof: take, slot by slot, a shortest script of changes, additions and
// removals; it has d <= K steps in all (a slot only one of them has is
// removed line by line: n steps for its max(n, 1), so never more). A step
// touches at most two blocks: a changed line leaves its block and enters
// another; an added or removed line touches its own. So at most 2K < B
// blocks are touched. Every token of an untouched block, on either side, is
// a line the script keeps, and a kept line is paired with an equal line in
// the same slot of the other, which lies in the same block; the pairing
// keeps order. So an untouched block holds the same tokens in both.
//
// Each block is indexed by a signature of its tokens. An empty block says
// little and is shared by many small patches, so it is indexed only for a
// class with an empty block: when one of the two has no empty block, the
// untouched block above holds at least one token in it, hence in both.
//
// Classes that share a signature are candidates; a candidate is kept when
// the line counts allow it (the distance is at least the difference of the
// counts) and confirmed with the distance itself, which compares the lines by
// their bytes, so a hash collision can only add candidates, never a pair.
//
// A bucket too large to compare pair by pair is dealt again, its members
// only, with another seed: the claim holds for every seed, so two of its
// members within K share a block of the new deal too. After a few deals a
// bucket still too large is compared pair by pair.

namespace {

// Buckets larger than this are dealt again.
constexpr std::size_t kBucketLimit = 128;
// Deals of one bucket before it is compared pair by pair.
constexpr int kMaxDeals = 6;
constexpr std::size_t kPollEvery = 1024;

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void TokensOf(const TPatch& patch, TSectionSet sections, std::vector<std::uint64_t>& tokens) {
  tokens.clear();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!sections.Contains(slot)) continue;
    const TSection* section = patch.SlotSection(slot);
    if (section == nullptr) continue;
    for (std::string_view line : section->Lines())
      tokens.push_back(XXH3_64bits_withSeed(line.data(), line.size(), static_cast<XXH64_hash_t>(slot + 1)));
  }
}

struct Keyed {
  std::uint64_t signature;
  std::uint32_t member;
};

class Finder {
public:
  Finder(const TPatchList& patches, const DuplicateGroups& duplicates, TSectionSet sections, std::size_t limit,
         const std::function<void(std::size_t, std::size_t)>& poll)
      : patches_(patches), sections_(sections), limit_(limit), blocks_(2 * limit + 1), poll_(poll) {
    for (std::size_t i = 0; i < patches.Count(); ++i) {
      const std::uint32_t group = duplicates.GroupOf(i);
      if (group == DuplicateGroups::kNoGroup || duplicates.Group(group).front() == i)
        classes_.push_back(static_cast<std::uint32_t>(i));
    }
    lines_.resize(classes_.size());
    for (std::size_t c = 0; c < classes_.size(); ++c) {
      std::size_t count = 0;
      for (int slot = 0; slot < kSlotCount; ++slot)
        if (const TSection* section = Patch(c).SlotSection(slot); section && sections.Contains(slot))
          count += section->Count;
      lines_[c] = count;
    }
  }

  SimilarPatches Run() {
    std::vector<std::uint32_t> all(classes_.size());
    std::iota(all.begin(), all.end(), 0u);
    Deal(all, 0);
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());

    SimilarPatches result;
    result.limit = limit_;
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
      const auto a = static_cast<std::uint32_t>(candidates_[k] >> 32);
      const auto b = static_cast<std::uint32_t>(candidates_[k]);
      if (k % kPollEvery == 0) Poll(a, b);
      const std::size_t lines = PatchDistance(Patch(a), Patch(b), sections_, limit_);
      // Distance 0 would be a duplicate: not a variant, and never two
      // classes of groups that were found on the same sections.
      if (lines >= 1 && lines <= limit_)
        result.pairs.push_back(SimilarPair{classes_[a], classes_[b], static_cast<std::uint32_t>(lines)});
    }
    candidates_ = {};
    Group(result);
    return result;
  }

private:
  const TPatch& Patch(std::size_t c) const { return *patches_[classes_[c]].Patch; }

  void Poll(std::size_t a, std::size_t b) {
    if (poll_) poll_(classes_[a], classes_[b]);
  }

  // Buckets `members` by the signatures of one deal and looks into every
  // bucket of two or more.
  void Deal(const std::vector<std::uint32_t>& members, int deal) {
    const std::uint64_t seed = Mix(0x5EED0000u + static_cast<std::uint64_t>(deal));
    std::vector<Keyed> keyed;
    keyed.reserve(members.size() * blocks_);
    std::vector<std::uint64_t> signatures(blocks_);
    for (std::size_t k = 0; k < members.size(); ++k) {
      if (k % kPollEvery == 0) Poll(members[k], members[k]);
      TokensOf(Patch(members[k]), sections_, tokens_);
      for (std::size_t j = 0; j < blocks_; ++j) signatures[j] = Mix(seed + j);
      std::uint32_t filled = 0;  // a bit per block that holds a token
      for (std::uint64_t token : tokens_) {
        const std::size_t j = static_cast<std::size_t>(((Mix(token ^ seed) >> 32) * blocks_) >> 32);
        signatures[j] = Mix(signatures[j] * 0x9E3779B97F4A7C15ull + token);
        filled |= 1u << j;
      }
      const bool hasEmpty = filled != (1u << blocks_) - 1;
      for (std::size_t j = 0; j < blocks_; ++j)
        if (hasEmpty || (filled >> j & 1u)) keyed.push_back(Keyed{signatures[j], members[k]});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
      return x.signature != y.signature ? x.signature < y.signature : x.member < y.member;
    });
    std::vector<std::uint32_t> bucket;
    for (std::size_t begin = 0; begin < keyed.size();) {
      std::size_t end = begin + 1;
      while (end < keyed.size() && keyed[end].signature == keyed[begin].signature) ++end;
      if (end - begin > 1) {
        bucket.clear();
        for (std::size_t k = begin; k < end; ++k) bucket.push_back(keyed[k].member);
        if (bucket.size() <= kBucketLimit || deal + 1 >= kMaxDeals)
          PairUp(bucket);
        else
          Deal(bucket, deal + 1);
      }
      begin = end;
    }
  }

  // Every pair of the bucket whose line counts are within the limit.
  void PairUp(std::vector<std::uint32_t>& bucket) {
    std::sort(bucket.begin(), bucket.end(), [&](std::uint32_t x, std::uint32_t y) {
      return lines_[x] != lines_[y] ? lines_[x] < lines_[y] : x < y;
    });
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      for (std::size_t j = i + 1; j < bucket.size() && lines_[bucket[j]] - lines_[bucket[i]] <= limit_; ++j) {
        const std::uint32_t a = std::min(bucket[i], bucket[j]);
        const std::uint32_t b = std::max(bucket[i], bucket[j]);
        candidates_.push_back(static_cast<std::uint64_t>(a) << 32 | b);
        if (++sincePoll_ >= kPollEvery) {
          sincePoll_ = 0;
          Poll(a, b);
        }
      }
    }
  }

  // The groups the pairs join, and each member's distance to its group's
  // first patch.
  void Group(SimilarPatches& result) {
    std::vector<std::uint32_t> parent(classes_.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto root = [&](std::uint32_t c) {
      while (parent[c] != c) c = parent[c] = parent[parent[c]];
      return c;
    };
    std::vector<std::uint32_t> classOf(patches_.Count());
    for (std::size_t c = 0; c < classes_.size(); ++c) classOf[classes_[c]] = static_cast<std::uint32_t>(c);
    for (const SimilarPair& pair : result.pairs) {
      const std::uint32_t x = root(classOf[pair.a]);
      const std::uint32_t y = root(classOf[pair.b]);
      parent[std::max(x, y)] = std::min(x, y);  // the root is the first member
    }
    std::vector<std::uint32_t> groupOf(classes_.size(), DuplicateGroups::kNoGroup);
    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<bool> paired(classes_.size(), false);
    for (const SimilarPair& pair : result.pairs) paired[classOf[pair.a]] = paired[classOf[pair.b]] = true;
    // Classes are in list order, so each group fills in list order and
    // groups start in the order of their first members.
    for (std::uint32_t c = 0; c < classes_.size(); ++c) {
      if (!paired[c]) continue;
      const std::uint32_t r = root(c);
      if (groupOf[r] == DuplicateGroups::kNoGroup) {
        groupOf[r] = static_cast<std::uint32_t>(groups.size());
        groups.emplace_back();
      }
      groups[groupOf[r]].push_back(c);
    }
    for (const std::vector<std::uint32_t>& members : groups) {
      std::vector<SimilarGroupMember>& shown = result.groups.emplace_back();
      const std::uint32_t first = members.front();
      // Joined through at most size - 1 pairs, so no further apart than that
      // many times the limit.
      const std::size_t bound = std::min((members.size() - 1) * limit_, kMaxShownDistance);
      for (std::uint32_t c : members) {
        std::size_t lines = 0;
        if (c != first) {
          Poll(first, c);
          lines = PatchDistance(Patch(first), Patch(c), sections_, bound);
          if (lines > kMaxShownDistance) lines = kMaxShownDistance + 1;
        }
        shown.push_back(SimilarGroupMember{classes_[c], static_cast<std::uint32_t>(lines)});
      }
    }
  }

  const TPatchList& patches_;
  TSectionSet sections_;
  std::size_t limit_;
  std::size_t blocks_;
  const std::function<void(std::size_t, std::size_t)>& poll_;
  // The first patch of every class, in list order.
  std::vector<std::uint32_t> classes_;
  // The chosen lines of every class.
  std::vector<std::size_t> lines_;
  std::vector<std::uint64_t> tokens_;
  // Pairs of classes, the first in the high half.
  std::vector<std::uint64_t> candidates_;
  std::size_t sincePoll_ = 0;
};

}  // namespace

SimilarPatches FindSimilarPatches(const TPatchList& patches, const DuplicateGroups& duplicates,
                                  TSectionSet sections, std::size_t limit,
                                  const std::function<void(std::size_t, std::size_t)>& poll) {
  if (limit < 1 || limit > kMaxSimilarLines)
    throw std::invalid_argument("the similarity limit must be from 1 to " + std::to_string(kMaxSimilarLines) +
                                " lines");
  return Finder(patches, duplicates, sections, limit, poll).Run();
}

}  // namespace pchdupes
