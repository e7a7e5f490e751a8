/*
 * Builds the plan that decides which patch in each duplicate group stays and which are moved. For
 * each given path it records the entry's status, taking a link's modification time from what it
 * leads to, and then marks the members to keep. Every member under a protected folder is kept. A
 * group with none there keeps the one member chosen by existence first, then the rules in order,
 * then list order. Paths are matched to folders after being made absolute and lexically normal,
 * and compared one component at a time by the platform's name comparison. MarkByRules can mark an
 * existing plan again without reading any entry afresh.
 */
#include "resolve_plan.h"

#include <algorithm>

#include "platform.h"

namespace pchdupes {

namespace {

struct RuleWord {
  KeepRule rule;
  std::string_view word;
};
// This one table gives each rule its word, serves parsing by exact match, and fixes the order
// AllKeepRules returns.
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
  // Yields -1, 0 or 1. Newest passes its arguments swapped, so the later time wins: with a at 200
  // and b at 100, order(100, 200) is -1, which prefers a.
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (rule) {
    // Always a tie, so First leaves the choice to the next rule or to list order.
    case KeepRule::First: return 0;
    case KeepRule::Newest: return order(b.modifiedNs, a.modifiedNs);
    case KeepRule::Oldest: return order(a.modifiedNs, b.modifiedNs);
    case KeepRule::ShortestPath: return order(a.path.size(), b.path.size());
    case KeepRule::LongestPath: return order(b.path.size(), a.path.size());
  }
  return 0;
}

// `protectedFolders` are absolute and normal.
void MarkGroup(TPlanGroup& group, std::span<const KeepRule> rules, const std::vector<std::string>& protectedFolders,
               const std::string& here) {
  bool anyProtected = false;
  for (TPlanMember& member : group.members) {
    const std::string normal = AbsoluteNormalPath(member.path, here);
    member.inProtectedFolder = std::any_of(protectedFolders.begin(), protectedFolders.end(),
                                           [&](const std::string& folder) { return IsUnderFolder(normal, folder); });
    // Every keep flag is set afresh here, so marking a plan again drops an earlier choice.
    member.keep = member.inProtectedFolder;
    anyProtected = anyProtected || member.inProtectedFolder;
  }
  // The rules choose only when no member is protected. An empty group is left alone because
  // begin() + 1 would pass its end.
  if (anyProtected || group.members.empty()) return;
  auto better = [&](const TPlanMember& a, const TPlanMember& b) {
    // An entry that still exists beats one that does not, whatever the rules say.
    if (a.status.exists != b.status.exists) return a.status.exists;
    for (KeepRule rule : rules)
      if (const int preference = Prefer(rule, a, b); preference != 0) return preference < 0;
    return false;  // list order: the earlier stays the choice
  };
  auto keeper = group.members.begin();
  // A member replaces the keeper only when strictly better. Under Newest with times A 100, B 200
  // and C 200, B replaces A, C only ties B, and B is kept.
  for (auto it = group.members.begin() + 1; it != group.members.end(); ++it)
    if (better(*it, *keeper)) keeper = it;
  keeper->keep = true;
}

}  // namespace

std::string_view KeepRuleWord(KeepRule rule) {
  for (const RuleWord& known : kRuleWords)
    if (known.rule == rule) return known.word;
  // Reached only for a value that is not in the table.
  return "first";
}

const std::vector<KeepRule>& AllKeepRules() {
  // Built once, on the first call, and shared by every later call.
  static const std::vector<KeepRule> rules = [] {
    std::vector<KeepRule> all;
    for (const RuleWord& known : kRuleWords) all.push_back(known.rule);
    return all;
  }();
  return rules;
}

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

std::size_t TResolvePlan::MoveCount() const {
  std::size_t count = 0;
  for (const TPlanGroup& group : groups) count += group.members.size();
  // Keep flags lie only on members, so the subtraction cannot wrap.
  return count - KeepCount();
}

std::uint64_t TResolvePlan::MoveBytes() const {
  std::uint64_t bytes = 0;
  for (const TPlanGroup& group : groups)
    for (const TPlanMember& member : group.members)
      if (!member.keep) bytes += member.status.size;
  return bytes;
}

TResolvePlan MakeResolvePlan(const std::vector<std::vector<std::string>>& groups, std::span<const KeepRule> rules,
                             const std::vector<std::string>& protectedFolders) {
  TResolvePlan plan;
  plan.groups.reserve(groups.size());
  for (const std::vector<std::string>& paths : groups) {
    TPlanGroup group;
    for (const std::string& path : paths) {
      TPlanMember member;
      member.path = path;
      member.status = platform::LinkStatus(path);
      // A link's time is that of what it leads to.
      member.modifiedNs = member.status.kind == platform::EntryKind::Link ? platform::Status(path).modifiedNs
                                                                          : member.status.modifiedNs;
      group.members.push_back(std::move(member));
    }
    plan.groups.push_back(std::move(group));
  }
  MarkByRules(plan, rules, protectedFolders);
  return plan;
}

void MarkByRules(TResolvePlan& plan, std::span<const KeepRule> rules, const std::vector<std::string>& protectedFolders) {
  // The member paths and the protected folders are both resolved against this one working folder,
  // read once for the whole plan.
  const std::string here = platform::CurrentDirectory();
  std::vector<std::string> folders;
  for (const std::string& folder : protectedFolders) folders.push_back(AbsoluteNormalPath(folder, here));
  for (TPlanGroup& group : plan.groups) MarkGroup(group, rules, folders, here);
}

std::string AbsoluteNormalPath(std::string_view path, std::string_view base) {
  constexpr char kSep = platform::kSeparator;
  const std::string whole = platform::AbsoluteFrom(base, path);
  // The root (a drive or a share on some systems) stays as it is, but for
  // its separators, and the rest is taken apart at every separator the
  // system reads.
  const std::size_t rootLength = platform::RootLength(whole);
  // The root keeps its own text, but its trailing separators are dropped and every separator is
  // made kSep, so that each part can be appended after one kSep.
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
    // Steps past the separator, or to the end when this was the last part.
    rest.remove_prefix(cut == rest.size() ? rest.size() : cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." above the root is dropped. For example, "x/./y/../z" leaves the parts x and z.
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
  // A path that comes down to its root alone still ends in one separator, so the result is never
  // empty.
  if (normal == prefix) normal.push_back(kSep);
  return normal;
}

bool IsUnderFolder(std::string_view path, std::string_view folder) {
  constexpr char kSep = platform::kSeparator;
  // Without its trailing separator, the folder splits into the same components as a path.
  if (!folder.empty() && folder.back() == kSep) folder.remove_suffix(1);
  // Component by component, as the file system compares names.
  for (;;) {
    const std::size_t folderCut = folder.find(kSep), pathCut = path.find(kSep);
    // Whole components are compared, so "/a/b" does not contain "/a/bc". When the path runs out
    // before the folder, as "/a" against "/a/b" does, the next check returns false.
    if (!platform::SameEntryName(folder.substr(0, folderCut), path.substr(0, pathCut))) return false;
    if (folderCut == std::string_view::npos) return true;
    if (pathCut == std::string_view::npos) return false;
    folder.remove_prefix(folderCut + 1);
    path.remove_prefix(pathCut + 1);
  }
}

}  // namespace pchdupes
