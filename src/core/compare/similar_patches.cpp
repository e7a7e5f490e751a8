#include "compare/similar_patches.h"

#include <xxhash.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "compare/line_distance.h"
#include "platform/collation.h"
#include "platform/files.h"

namespace pchdupes {

// How the candidates are found, and why none is missed.
//
// Each class's chosen lines are tokens: a line's hash, seeded with its slot,
// each distinct one once (a line repeated in a slot, or two lines whose
// hashes collide, are one token). All tokens are ranked in one order, the
// same for every class: first by how many classes hold the token (counted in a
// small table of counters, where a collision only makes a token look
// commoner), then by its value. Each class is indexed by its K + 1 first
// tokens in that order: the rarest, so that a bucket holds few classes.
//
// Claim: two classes A and B within K of each other that share a token share
// one among both their K + 1 first tokens.
// Proof: a shortest script turning A into B, slot by slot, with d <= K
// steps, keeps all but at most d of A's lines, each paired with an equal
// line of B in the same slot (a slot only A has keeps none of its n lines,
// and counts max(n, 1) >= n steps). A token of A that B lacks is a line none
// of whose copies was kept, so there are at most d such tokens; the same
// holds for B. Let w be the first shared token in the order. Every token of
// A before w is one B lacks, so there are at most d of them, and w is among
// A's d + 1 <= K + 1 first tokens; likewise among B's.
// Two classes within K that share no token have every line changed or
// removed, so each has at most K lines: those few classes are paired with
// one another directly.
//
// A token many classes hold ranks late, so it is among a class's first only
// when the class has few rarer lines: the lines every patch has (an area's
// first line, say) make no bucket of the whole collection. A bucket is
// paired up whole, within the window of line counts below; it loses no pair.
//
// Classes that share an indexed token are candidates; a candidate is kept
// when the line counts allow it (the distance is at least the difference of
// the counts) and confirmed with the distance itself, which compares the
// lines by their bytes, so a hash collision can only add candidates, never
// a pair.
//
// The share narrows all of this. A pair at distance d counts only when d is
// at most the share of the smaller class's lines, so at most the share of
// either's: a class's reach, min(K, its share), bounds every pair it can be
// in. The claim holds with each class's reach in place of K (the proof uses
// only d <= K for each side), so each class is indexed by its reach + 1
// first tokens, is tiny when it has no more lines than its reach (which
// only a share of 100 % allows), and is measured only as far as the
// smaller reach of the two. A class whose reach is 0 is in no pair. Short
// classes thus cost the index little, and none of the pairs the rule keeps
// is lost.

namespace {

constexpr std::size_t kPollEvery = 1024;
// The counters that tell how many classes hold a token: a table of at most
// 2^16 of 16 bits (128 KiB, so that it stays in the cache), filled from
// every fourth class. Any count gives an order the same for every class,
// which is all the claim needs; a count only has to tell the lines many
// patches have from the rest.
constexpr int kMaxCounterBits = 16;
constexpr std::size_t kCountEvery = 4;

// Calls visit(token) for each chosen line of the patch.
template <class Visit>
void ForEachToken(const TPatch& patch, TSectionSet sections, Visit visit) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!sections.Contains(slot)) continue;
    const TSection* section = patch.SlotSection(slot);
    if (section == nullptr) continue;
    for (std::string_view line : section->Lines())
      visit(XXH3_64bits_withSeed(line.data(), line.size(), static_cast<XXH64_hash_t>(slot + 1)));
  }
}

// A token with its count, in the order of the index.
struct Ranked {
  std::uint16_t count = 0;
  std::uint64_t token = 0;
  friend bool operator<(const Ranked& x, const Ranked& y) {
    return x.count != y.count ? x.count < y.count : x.token < y.token;
  }
};

struct Keyed {
  std::uint64_t token;
  std::uint32_t member;
};

class Finder {
public:
  Finder(const TPatchList& patches, const DuplicateGroups& duplicates, TSectionSet sections, SimilarRule rule,
         const std::function<void(std::size_t, std::size_t)>& poll, const VersionFactsOf& factsOf)
      : patches_(patches), duplicates_(duplicates), sections_(sections), rule_(rule), limit_(rule.limit),
        poll_(poll), factsOf_(factsOf) {
    for (std::size_t i = 0; i < patches.Count(); ++i) {
      const std::uint32_t group = duplicates.GroupOf(i);
      if (group == DuplicateGroups::kNoGroup || duplicates.Group(group).front() == i)
        classes_.push_back(static_cast<std::uint32_t>(i));
    }
    lines_.resize(classes_.size());
    for (std::size_t c = 0; c < classes_.size(); ++c) lines_[c] = ComparedLineCount(Patch(c), sections);
  }

  SimilarPatches Run() {
    Index();
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());

    SimilarPatches result;
    result.limit = limit_;
    result.sharePercent = rule_.sharePercent;
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
      const auto a = static_cast<std::uint32_t>(candidates_[k] >> 32);
      const auto b = static_cast<std::uint32_t>(candidates_[k]);
      if (k % kPollEvery == 0) Poll(a, b);
      // Past the smaller reach the rule keeps no pair, so the measure may
      // stop there.
      const std::size_t reach = std::min(Reach(a), Reach(b));
      const std::size_t lines = PatchDistance(Patch(a), Patch(b), sections_, reach, distance_);
      // Distance 0 would be a duplicate: not a variant, and never two
      // classes of groups that were found on the same sections.
      if (rule_.Pairs(lines, std::min(lines_[a], lines_[b])))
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

  // The most lines a pair with class c can be apart, by the rule.
  std::size_t Reach(std::size_t c) const {
    return std::min(limit_, rule_.sharePercent * lines_[c] / 100);
  }

  // Counts the classes holding each token, indexes every class by its
  // reach + 1 first tokens, and pairs up each bucket and the classes with no
  // more lines than their reach.
  void Index() {
    int bits = 10;
    while (bits < kMaxCounterBits && (std::size_t{1} << bits) < classes_.size() * 16) ++bits;
    std::vector<std::uint16_t> counters(std::size_t{1} << bits, 0);
    auto counter = [&](std::uint64_t token) -> std::uint16_t& { return counters[token >> (64 - bits)]; };
    for (std::size_t c = 0; c < classes_.size(); c += kCountEvery) {
      if (c % kPollEvery == 0) Poll(c, c);
      ForEachToken(Patch(c), sections_, [&](std::uint64_t token) {
        std::uint16_t& count = counter(token);
        if (count < UINT16_MAX) ++count;
      });
    }
    std::vector<Keyed> keyed;
    keyed.reserve(classes_.size() * (limit_ + 1));
    std::vector<std::uint32_t> tiny;
    // The class's first distinct tokens so far, in order.
    std::vector<Ranked> first;
    first.reserve(limit_ + 2);
    for (std::size_t c = 0; c < classes_.size(); ++c) {
      if (c % kPollEvery == 0) Poll(c, c);
      const auto member = static_cast<std::uint32_t>(c);
      const std::size_t reach = Reach(c);
      if (reach == 0) continue;
      if (lines_[c] <= reach) tiny.push_back(member);
      first.clear();
      ForEachToken(Patch(c), sections_, [&](std::uint64_t token) {
        const Ranked ranked{counter(token), token};
        if (first.size() > reach && !(ranked < first.back())) return;
        const auto at = std::lower_bound(first.begin(), first.end(), ranked);
        if (at != first.end() && at->token == token) return;  // the same line again
        first.insert(at, ranked);
        if (first.size() > reach + 1) first.pop_back();
      });
      for (const Ranked& ranked : first) keyed.push_back(Keyed{ranked.token, member});
    }
    counters = {};
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
      return x.token != y.token ? x.token < y.token : x.member < y.member;
    });
    std::vector<std::uint32_t> bucket;
    for (std::size_t begin = 0; begin < keyed.size();) {
      std::size_t end = begin + 1;
      while (end < keyed.size() && keyed[end].token == keyed[begin].token) ++end;
      if (end - begin > 1) {
        bucket.clear();
        for (std::size_t k = begin; k < end; ++k) bucket.push_back(keyed[k].member);
        PairUp(bucket);
      }
      begin = end;
    }
    PairUp(tiny);
  }

  // Every pair of the bucket whose line counts are within the smaller
  // class's reach.
  void PairUp(std::vector<std::uint32_t>& bucket) {
    std::sort(bucket.begin(), bucket.end(), [&](std::uint32_t x, std::uint32_t y) {
      return lines_[x] != lines_[y] ? lines_[x] < lines_[y] : x < y;
    });
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      const std::size_t reach = Reach(bucket[i]);
      for (std::size_t j = i + 1; j < bucket.size() && lines_[bucket[j]] - lines_[bucket[i]] <= reach; ++j) {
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

  // The groups the pairs join, each with every patch of its classes, laid
  // out for a person who keeps the newest version.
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
    // Classes are in list order, and a class's first patch is the first of
    // its duplicates, so groups start in the order of their first patches.
    for (std::uint32_t c = 0; c < classes_.size(); ++c) {
      if (!paired[c]) continue;
      const std::uint32_t r = root(c);
      if (groupOf[r] == DuplicateGroups::kNoGroup) {
        groupOf[r] = static_cast<std::uint32_t>(groups.size());
        groups.emplace_back();
      }
      groups[groupOf[r]].push_back(c);
    }
    if (groups.empty()) return;
    const std::unique_ptr<PathCollator> names = PathCollator::Open(CollationLocaleFromEnvironment(), true);
    for (const std::vector<std::uint32_t>& classes : groups) result.groups.push_back(Lay(classes, *names));
  }

  struct Version {
    std::uint32_t position;
    std::uint32_t cls;
    VersionFacts facts;
    std::string_view name;  // the file name, without its folder
  };

  SimilarGroup Lay(const std::vector<std::uint32_t>& classes, const PathCollator& names) {
    std::vector<Version> versions;
    for (std::uint32_t c : classes) {
      const std::uint32_t duplicates = duplicates_.GroupOf(classes_[c]);
      auto add = [&](std::uint32_t position) {
        const std::string& path = patches_[position].Path();
        std::size_t cut = path.size();
        while (cut > 0 && !platform::IsSeparator(path[cut - 1])) --cut;
        versions.push_back(Version{position, c, factsOf_ ? factsOf_(position) : VersionFactsOnDisk(path),
                                   std::string_view(path).substr(cut)});
      };
      if (duplicates == DuplicateGroups::kNoGroup) {
        add(classes_[c]);
      } else {
        for (std::uint32_t position : duplicates_.Group(duplicates)) add(position);
      }
    }
    std::sort(versions.begin(), versions.end(), [&](const Version& x, const Version& y) {
      if (x.facts.modifiedNs != y.facts.modifiedNs) return x.facts.modifiedNs < y.facts.modifiedNs;
      if (const int byName = names.Compare(x.name, y.name); byName != 0) return byName < 0;
      if (const int byPath = names.Compare(patches_[x.position].Path(), patches_[y.position].Path()); byPath != 0)
        return byPath < 0;
      return x.position < y.position;
    });

    SimilarGroup group;
    // A link may lead to another member: keeping it and moving that member
    // would leave it leading nowhere, so a regular file is kept first.
    for (std::uint32_t k = 1; k < versions.size(); ++k) {
      const VersionFacts& best = versions[group.kept].facts;
      const VersionFacts& facts = versions[k].facts;
      if (facts.link != best.link ? !facts.link : facts.modifiedNs >= best.modifiedNs) group.kept = k;
    }
    const std::uint32_t kept = versions[group.kept].cls;
    // Joined through at most classes - 1 pairs, so no further apart than
    // that many times the limit.
    const std::size_t bound = std::min((classes.size() - 1) * limit_, kMaxShownDistance);
    std::vector<std::uint32_t> distance(classes.size());
    std::vector<std::int32_t> firstOf(classes.size(), -1);
    for (std::size_t k = 0; k < classes.size(); ++k) {
      const std::uint32_t c = classes[k];
      if (c == kept) continue;
      Poll(kept, c);
      std::size_t lines = PatchDistance(Patch(kept), Patch(c), sections_, bound, distance_);
      if (lines > kMaxShownDistance) lines = kMaxShownDistance + 1;
      distance[k] = static_cast<std::uint32_t>(lines);
    }
    group.members.reserve(versions.size());
    for (std::size_t k = 0; k < versions.size(); ++k) {
      const std::size_t at = static_cast<std::size_t>(
          std::lower_bound(classes.begin(), classes.end(), versions[k].cls) - classes.begin());
      SimilarGroupMember& member = group.members.emplace_back();
      member.position = versions[k].position;
      member.lines = distance[at];
      if (firstOf[at] < 0) {
        firstOf[at] = static_cast<std::int32_t>(k);
      } else {
        member.copyOf = firstOf[at];
      }
    }
    return group;
  }

  const TPatchList& patches_;
  const DuplicateGroups& duplicates_;
  TSectionSet sections_;
  SimilarRule rule_;
  std::size_t limit_;
  const std::function<void(std::size_t, std::size_t)>& poll_;
  const VersionFactsOf& factsOf_;
  // The first patch of every class, in list order.
  std::vector<std::uint32_t> classes_;
  // The chosen lines of every class.
  std::vector<std::size_t> lines_;
  // Pairs of classes, the first in the high half.
  std::vector<std::uint64_t> candidates_;
  std::size_t sincePoll_ = 0;
  // For every distance the stage measures, all on the thread that runs it.
  TDistanceScratch distance_;
};

}  // namespace

VersionFacts VersionFactsOnDisk(const std::string& path) {
  VersionFacts facts;
  const platform::FileStatus target = platform::Status(path);
  if (target.exists) facts.modifiedNs = target.modifiedNs;
  facts.link = platform::LinkStatus(path).kind == platform::EntryKind::Link;
  return facts;
}

SimilarPatches FindSimilarPatches(const TPatchList& patches, const DuplicateGroups& duplicates,
                                  TSectionSet sections, SimilarRule rule,
                                  const std::function<void(std::size_t, std::size_t)>& poll,
                                  const VersionFactsOf& factsOf) {
  if (rule.limit < 1 || rule.limit > kMaxSimilarLines)
    throw std::invalid_argument("the similarity limit must be from 1 to " + std::to_string(kMaxSimilarLines) +
                                " lines");
  if (rule.sharePercent < 1 || rule.sharePercent > 100)
    throw std::invalid_argument("the share of lines variants may differ in must be from 1 to 100 percent");
  return Finder(patches, duplicates, sections, rule, poll, factsOf).Run();
}

SimilarPatches FindSimilarPatches(const TPatchList& patches, const DuplicateGroups& duplicates,
                                  TSectionSet sections, std::size_t limit,
                                  const std::function<void(std::size_t, std::size_t)>& poll) {
  return FindSimilarPatches(patches, duplicates, sections, SimilarRule{limit, kDefaultSimilarShare}, poll);
}

}  // namespace pchdupes
