/*
 * Builds the plan of which members of each group of duplicates stay and which are to move.
 * MakeResolvePlan reads every member's link status in one batch, notes whether a group lacks every
 * compared section, then MarkByRules marks each group. Protected and only-under folders are
 * matched by normal path and by folder identity through FolderSet. A member that stays for a
 * folder reason, or a group lacking every section, means no keeper is chosen. Otherwise Compare
 * picks one by presence, regular file, the rules in order, then list order. Last, KeepFilesOfKept
 * keeps any member a kept patch needs.
 */
#include "resolve/resolve_plan.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "base/errors.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/held_entries.h"
#include "platform/process.h"
#include "read/patch.h"

namespace pchdupes {

namespace {

struct RuleWord {
  KeepRule rule;
  std::string_view word;
};
// The one table mapping rules to their words: KeepRuleWord, AllKeepRules and ParseKeepRules all
// read it, and AllKeepRules lists the rules in this order.
constexpr RuleWord kRuleWords[] = {
    {KeepRule::First, "first"},
    {KeepRule::Newest, "newest"},
    {KeepRule::Oldest, "oldest"},
    {KeepRule::ShortestPath, "shortest-path"},
    {KeepRule::LongestPath, "longest-path"},
};

// Negative when `a` is the better one to keep under the rule, positive when
// `b` is, zero for a tie.
int Prefer(KeepRule rule, const TPlanMember& a, const TPlanMember& b) {
  // Three-way compare; Newest and LongestPath pass the arguments swapped so the larger value wins,
  // e.g. a.modifiedNs 5 and b.modifiedNs 3 give order(3, 5) = -1, so `a` is preferred.
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (rule) {
    case KeepRule::First: return 0;
    case KeepRule::Newest: return order(b.modifiedNs, a.modifiedNs);
    case KeepRule::Oldest: return order(a.modifiedNs, b.modifiedNs);
    case KeepRule::ShortestPath: return order(a.path.size(), b.path.size());
    case KeepRule::LongestPath: return order(b.path.size(), a.path.size());
  }
  // Reached only for a value outside the enum's cases.
  return 0;
}

// A status whose device and inode are both zero has no usable identity, so it is never matched by
// identity anywhere below.
bool Known(const platform::FileStatus& status) { return status.exists && (status.device != 0 || status.inode != 0); }

FileIdentity IdentityOf(const platform::FileStatus& status) { return {status.device, status.inode}; }

// Which of some folders a path lies under, by its name or by the identity of
// the folders it passes through. The folders a group's members share are
// looked at once.
class FolderSet {
public:
  // A folder that does not exist, or is no directory, can still match by its name, but only
  // existing directories with a known identity are indexed for the identity test.
  FolderSet(const std::vector<std::string>& folders, const std::string& here) {
    for (const std::string& folder : folders) {
      normal_.push_back(AbsoluteNormalPath(folder, here));
      const platform::FileStatus status = platform::Status(normal_.back());
      if (status.kind == platform::EntryKind::Directory && Known(status))
        byIdentity_.emplace(IdentityOf(status), normal_.size() - 1);
    }
    // Index-aligned with normal_ and with the list given, which Unused relies on.
    used_.assign(normal_.size(), false);
  }

  bool Empty() const { return normal_.empty(); }

  // Whether `path` (absolute and normal) lies under one of the folders;
  // notes each it lies under.
  bool Contain(const std::string& path) {
    bool under = false;
    for (std::size_t f = 0; f < normal_.size(); ++f)
      if (IsUnderFolder(path, normal_[f])) under = used_[f] = true;
    // The member's parent folders are matched by identity, so a member reached through another
    // name for a listed folder still counts; the member entry itself is not.
    for (std::size_t f : Above(ParentFolder(path))) under = used_[f] = true;
    return under;
  }

  // `given` must be the very list the set was built from, since indices are shared.
  std::vector<std::string> Unused(const std::vector<std::string>& given) const {
    std::vector<std::string> unused;
    for (std::size_t f = 0; f < used_.size(); ++f)
      if (!used_[f]) unused.push_back(given[f]);
    return unused;
  }

private:
  // The folders that are `folder` or one it lies in, by identity.
  const std::vector<std::size_t>& Above(const std::string& folder) {
    // Memoized per folder string, so members sharing folders stat them once.
    if (const auto known = above_.find(folder); known != above_.end()) return known->second;
    std::vector<std::size_t> found;
    // With no folder indexed by identity, nothing is statted and an empty list is cached.
    if (!byIdentity_.empty()) {
      const platform::FileStatus status = platform::Status(folder);
      if (Known(status)) {
        const auto [begin, end] = byIdentity_.equal_range(IdentityOf(status));
        for (auto it = begin; it != end; ++it) found.push_back(it->second);
      }
      // The walk stops at the root, where the parent equals the folder.
      if (const std::string parent = ParentFolder(folder); parent != folder) {
        const std::vector<std::size_t>& higher = Above(parent);
        found.insert(found.end(), higher.begin(), higher.end());
      }
    }
    // The reference returned stays valid across later inserts because std::map never moves its
    // nodes, which the recursive use at `higher` depends on.
    return above_.emplace(folder, std::move(found)).first->second;
  }

  std::vector<std::string> normal_;
  // A multimap because two listed folders may be the same folder under different names.
  std::multimap<FileIdentity, std::size_t> byIdentity_;
  std::map<std::string, std::vector<std::size_t>> above_;
  std::vector<bool> used_;
};

// Which criterion first tells `a` and `b` apart as the one to keep: a
// negative `order` when `a` is better. Criterion 0 is being there, 1 being a
// regular file, 2 + i the i-th rule; rules.size() + 2 is list order.
struct Verdict {
  int order = 0;
  std::size_t criterion = 0;
};

Verdict Compare(const TPlanMember& a, const TPlanMember& b, std::span<const KeepRule> rules) {
  // An existing member beats a missing one, at criterion 0.
  if (a.status.exists != b.status.exists) return {a.status.exists ? -1 : 1, 0};
  // A link kept in place of its file holds on to that file, so the group
  // could never be cleaned.
  const bool aFile = a.status.kind == platform::EntryKind::File, bFile = b.status.kind == platform::EntryKind::File;
  if (aFile != bFile) return {aFile ? -1 : 1, 1};
  for (std::size_t r = 0; r < rules.size(); ++r)
    if (const int preference = Prefer(rules[r], a, b); preference != 0) return {preference, r + 2};
  // A full tie gives order 0, and MarkGroup replaces its keeper only on a negative order.
  return {0, rules.size() + 2};  // list order: the earlier stays the choice
}

// Every mark is reset first, so a plan already marked can be marked again with other rules or
// folders.
void MarkGroup(TPlanGroup& group, std::span<const KeepRule> rules, FolderSet& protectedFolders, FolderSet& onlyUnder,
               bool includeAllComparedMissing, const std::string& here) {
  bool anyStays = false;
  for (TPlanMember& member : group.members) {
    // Paths are normalized only when some folder list is given.
    const bool needPath = !protectedFolders.Empty() || !onlyUnder.Empty();
    const std::string normal = needPath ? AbsoluteNormalPath(member.path, here) : std::string();
    member.inProtectedFolder = !protectedFolders.Empty() && protectedFolders.Contain(normal);
    member.outsideOnlyUnder = !onlyUnder.Empty() && !onlyUnder.Contain(normal);
    member.keep = member.inProtectedFolder || member.outsideOnlyUnder;
    member.keepReason = member.inProtectedFolder   ? KeepReason::Protected
                        : member.outsideOnlyUnder ? KeepReason::OutsideOnlyUnder
                                                  : KeepReason::None;
    member.choice = ChoiceBasis::OnlyCandidate;
    member.sameFileAsKept = false;
    anyStays = anyStays || member.keep;
  }
  // With every compared section missing and such groups not included, every member stays and none
  // is chosen.
  if (group.allComparedMissing && !includeAllComparedMissing) {
    for (TPlanMember& member : group.members)
      if (!member.keep) {
        member.keep = true;
        member.keepReason = KeepReason::AllComparedMissing;
      }
    return;
  }
  // When any member already stays for a folder reason, no member is marked Chosen.
  if (anyStays || group.members.empty()) return;
  auto keeper = group.members.begin();
  for (auto it = group.members.begin() + 1; it != group.members.end(); ++it)
    if (Compare(*it, *keeper, rules).order < 0) keeper = it;
  keeper->keep = true;
  keeper->keepReason = KeepReason::Chosen;
  // The deepest criterion that was needed against any other member says what
  // decided.
  std::size_t deepest = 0;
  bool any = false;
  for (auto it = group.members.begin(); it != group.members.end(); ++it)
    if (it != keeper) {
      // Example: the keeper beats one member by existence (criterion 0) and another by the first
      // rule (criterion 2); the deepest is 2, so the choice is Rule with rules[0].
      deepest = std::max(deepest, Compare(*keeper, *it, rules).criterion);
      any = true;
    }
  // A group of one keeps the choice OnlyCandidate.
  if (!any) return;
  if (deepest == 0) {
    keeper->choice = ChoiceBasis::StillThere;
  } else if (deepest == 1) {
    keeper->choice = ChoiceBasis::RegularFile;
  } else if (deepest - 2 < rules.size() && rules[deepest - 2] != KeepRule::First) {
    keeper->choice = ChoiceBasis::Rule;
    keeper->choiceRule = rules[deepest - 2];
  } else {
    keeper->choice = ChoiceBasis::ListOrder;
  }
}

// Members that are a kept patch's own file stay, as the run would leave them.
void KeepFilesOfKept(TResolvePlan& plan) {
  // Identities of every kept regular file, and for any other kept entry, those of each entry on
  // its link chain and its final target.
  std::set<FileIdentity> needed;
  for (const TPlanGroup& group : plan.groups)
    for (const TPlanMember& member : group.members) {
      // A kept member that is missing needs nothing.
      if (!member.keep || !member.status.exists) continue;
      if (member.status.kind == platform::EntryKind::File) {
        needed.insert(IdentityOf(member.status));
        continue;
      }
      for (const FileIdentity& entry : KeptEntries(member.path)) needed.insert(entry);
    }
  // Done over all groups after the needed set is complete, so a member in one group matching a
  // kept entry of another group also stays.
  for (TPlanGroup& group : plan.groups)
    for (TPlanMember& member : group.members)
      if (!member.keep && Known(member.status) && needed.contains(IdentityOf(member.status)))
      {
        member.keep = member.sameFileAsKept = true;
        member.keepReason = KeepReason::SameFileAsKept;
      }
}

// Whether the group's members lack every compared section, as the first of
// them that can be read shows.
bool AllComparedMissing(const TPlanGroup& group, TSectionSet sections) {
  // With no compared sections a group is never all missing.
  if (sections.Empty()) return false;
  for (const TPlanMember& member : group.members) {
    if (!member.status.exists) continue;
    try {
      const std::unique_ptr<TPatch> patch = TPatch::Create(member.path);
      // The first member that can be read decides for the whole group; the rest are not read.
      return LacksEverySlot(*patch, sections);
    } catch (const std::exception&) {
      // Not read now: the next one tells.
    }
  }
  return false;
}

}  // namespace

std::string_view KeepRuleWord(KeepRule rule) {
  for (const RuleWord& known : kRuleWords)
    if (known.rule == rule) return known.word;
  // Fallback for a value not in the table.
  return "first";
}

const std::vector<KeepRule>& AllKeepRules() {
  // Built once, on first call; function-local static initialization is thread-safe.
  static const std::vector<KeepRule> rules = [] {
    std::vector<KeepRule> all;
    for (const RuleWord& known : kRuleWords) all.push_back(known.rule);
    return all;
  }();
  return rules;
}

// Items are split at commas, trimmed of spaces and matched exactly, so "newest, first" gives
// {Newest, First}; repeats are accepted, and any unmatched item, including an empty one as in
// "first,,newest", is returned in `unknown` with no rules.
std::optional<std::vector<KeepRule>> ParseKeepRules(std::string_view list, std::string& unknown) {
  std::vector<KeepRule> rules;
  for (;;) {
    const std::size_t comma = list.find(',');
    std::string_view word = list.substr(0, comma);
    while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    const auto known = std::find_if(std::begin(kRuleWords), std::end(kRuleWords),
                                    [&](const RuleWord& candidate) { return candidate.word == word; });
    if (known == std::end(kRuleWords)) {
      unknown = std::string(word);
      return std::nullopt;
    }
    rules.push_back(known->rule);
    if (comma == std::string_view::npos) return rules;
    list.remove_prefix(comma + 1);
  }
}

std::size_t TResolvePlan::KeepCount() const {
  std::size_t count = 0;
  for (const TPlanGroup& group : groups)
    count += static_cast<std::size_t>(std::count_if(group.members.begin(), group.members.end(),
                                                    [](const TPlanMember& m) { return m.keep; }));
  return count;
}

// Missing members are not counted as moves though they are not kept, unlike KeepCount, which
// counts kept members whether they exist or not.
std::size_t TResolvePlan::MoveCount() const {
  std::size_t count = 0;
  for (const TPlanGroup& group : groups)
    count += static_cast<std::size_t>(std::count_if(group.members.begin(), group.members.end(),
                                                    [](const TPlanMember& m) { return !m.keep && m.status.exists; }));
  return count;
}

std::uint64_t TResolvePlan::MoveBytes() const {
  std::uint64_t bytes = 0;
  for (const TPlanGroup& group : groups)
    for (const TPlanMember& member : group.members)
      if (!member.keep && member.status.exists) bytes += member.status.size;
  return bytes;
}

// Statuses come back in the order of `every`, which is the groups flattened in order, so `next`
// walks them in step with the loops below.
TResolvePlan MakeResolvePlan(const std::vector<std::vector<std::string>>& groups, std::span<const KeepRule> rules,
                             const std::vector<std::string>& protectedFolders, TSectionSet sections,
                             bool includeAllComparedMissing, const std::vector<std::string>& onlyUnder) {
  TResolvePlan plan;
  plan.groups.reserve(groups.size());
  std::vector<std::string> every;
  for (const std::vector<std::string>& paths : groups) every.insert(every.end(), paths.begin(), paths.end());
  const std::vector<platform::FileStatus> statuses = platform::LinkStatusesOf(every);
  std::size_t next = 0;
  for (const std::vector<std::string>& paths : groups) {
    TPlanGroup group;
    for (const std::string& path : paths) {
      TPlanMember member;
      member.path = path;
      member.status = statuses[next++];
      // A link's time is that of what it leads to.
      member.modifiedNs = member.status.kind == platform::EntryKind::Link ? platform::Status(path).modifiedNs
                                                                          : member.status.modifiedNs;
      group.members.push_back(std::move(member));
    }
    // Decided before marking, since MarkGroup reads it.
    group.allComparedMissing = AllComparedMissing(group, sections);
    plan.groups.push_back(std::move(group));
  }
  MarkByRules(plan, rules, protectedFolders, includeAllComparedMissing, onlyUnder);
  return plan;
}

void MarkByRules(TResolvePlan& plan, std::span<const KeepRule> rules, const std::vector<std::string>& protectedFolders,
                 bool includeAllComparedMissing, const std::vector<std::string>& onlyUnder) {
  // Relative paths are resolved against the current directory at marking time.
  const std::string here = platform::CurrentDirectory();
  FolderSet folders(protectedFolders, here), limits(onlyUnder, here);
  for (TPlanGroup& group : plan.groups) MarkGroup(group, rules, folders, limits, includeAllComparedMissing, here);
  // The given folders no member lay under, in the form they were given.
  plan.emptyProtectedFolders = folders.Unused(protectedFolders);
  plan.emptyOnlyUnderFolders = limits.Unused(onlyUnder);
  // Must run after every group is marked, since it gathers the kept members of all groups.
  KeepFilesOfKept(plan);
}

// Tries the name test first, then walks the path and each of its parents, comparing identities
// with the folder's; unlike FolderSet, the path itself is compared too.
bool LiesInFolder(const std::string& path, const std::string& folder) {
  const std::string here = platform::CurrentDirectory();
  std::string normal = AbsoluteNormalPath(path, here);
  if (IsUnderFolder(normal, AbsoluteNormalPath(folder, here))) return true;
  const platform::FileStatus status = platform::Status(folder);
  if (!Known(status)) return false;
  for (;;) {
    const platform::FileStatus seen = platform::Status(normal);
    if (Known(seen) && IdentityOf(seen) == IdentityOf(status)) return true;
    const std::string parent = ParentFolder(normal);
    if (parent == normal) return false;
    normal = parent;
  }
}

std::vector<FileIdentity> KeptEntries(const std::string& kept) { return KeptEntries(kept, platform::LinkStatus(kept)); }

std::vector<FileIdentity> KeptEntries(const std::string& kept, const platform::FileStatus& look) {
  std::vector<FileIdentity> entries;
  std::string path = kept;
  bool throughLinks = false;
  // At most 40 hops, so a loop of links ends.
  for (int hop = 0; hop < 40; ++hop) {
    // The first hop uses the status already known instead of reading it again.
    const platform::FileStatus status = hop == 0 ? look : platform::LinkStatus(path);
    if (!status.exists) break;
    if (Known(status)) entries.push_back(IdentityOf(status));
    if (status.kind != platform::EntryKind::Link) break;
    throughLinks = true;
    std::string target;
    try {
      // A link that cannot be read ends the chain with what was gathered so far.
      target = platform::ReadLink(path);
    } catch (const EInOutError&) {
      break;
    }
    // A relative link target is resolved against the folder holding the link.
    path = platform::AbsoluteFrom(ParentFolder(path), target);
  }
  // What it leads to in the end, even through a link to a folder on the way.
  // (When the kept patch is no link, that is the entry itself: only the last
  // name of a path is looked at without following it.)
  if (throughLinks) {
    const platform::FileStatus target = platform::Status(kept);
    // Added only if it is not on the chain already.
    if (Known(target) && std::find(entries.begin(), entries.end(), IdentityOf(target)) == entries.end())
      entries.push_back(IdentityOf(target));
  }
  return entries;
}

// Resolves `.` and `..` by name alone, never looking at the disk: parts a, ., b, .., c after the
// root give the root followed by a and c; a `..` at the root is dropped.
std::string AbsoluteNormalPath(std::string_view path, std::string_view base) {
  constexpr char kSep = platform::kSeparator;
  const std::string whole = platform::AbsoluteFrom(base, path);
  // The root (a drive or a share on some systems) stays as it is, but for
  // its separators, and the rest is taken apart at every separator the
  // system reads.
  const std::size_t rootLength = platform::RootLength(whole);
  std::string prefix = whole.substr(0, rootLength);
  while (!prefix.empty() && platform::IsSeparator(prefix.back())) prefix.pop_back();
  for (char& c : prefix)
    if (platform::IsSeparator(c)) c = kSep;
  std::vector<std::string_view> parts;
  std::string_view rest = std::string_view(whole).substr(rootLength);
  while (!rest.empty()) {
    std::size_t cut = 0;
    while (cut < rest.size() && !platform::IsSeparator(rest[cut])) ++cut;
    const std::string_view part = rest.substr(0, cut);
    rest.remove_prefix(cut == rest.size() ? rest.size() : cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string normal = prefix;
  for (std::string_view part : parts) {
    normal.push_back(kSep);
    normal.append(part);
  }
  // A path with no parts left is the root, returned with one trailing separator.
  if (normal == prefix) normal.push_back(kSep);
  return normal;
}

// A folder counts as under itself: once the folder's last component matches, the answer is true,
// while "/a/bc" is not under "/a/b" because "bc" and "b" differ, and "/a" is not under "/a/b"
// because the path runs out first.
bool IsUnderFolder(std::string_view path, std::string_view folder) {
  constexpr char kSep = platform::kSeparator;
  if (!folder.empty() && folder.back() == kSep) folder.remove_suffix(1);
  // Component by component, as the file system compares names.
  for (;;) {
    const std::size_t folderCut = folder.find(kSep), pathCut = path.find(kSep);
    // Each component is compared by the platform's rule for entry names.
    if (!platform::SameEntryName(folder.substr(0, folderCut), path.substr(0, pathCut))) return false;
    if (folderCut == std::string_view::npos) return true;
    if (pathCut == std::string_view::npos) return false;
    folder.remove_prefix(folderCut + 1);
    path.remove_prefix(pathCut + 1);
  }
}

}  // namespace pchdupes
