/*
 * Holds one result list of patch groups: every member's path in one flat vector, with starts
 * marking where each group begins, and beside it per-member marks, protected flags, change flags
 * and cached file facts. Marks come from a resolve plan (rules, Clear marks) or from the user
 * through SetMarked, which looks at the file on the disk again first; KeeperOf then picks the
 * patch each group keeps among those not marked. A path filter narrows the groups on show through
 * one folded copy of all paths. A move or an undo snapshots the list and rebuilds it through
 * Without, Reinstate and Reset, and each list is told when the other one moves or undoes so that
 * its own undo puts back a list that still agrees with the disk.
 */
#include "results_model.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "compare/line_distance.h"
#include "compare/patch_diff.h"
#include "compare/similar_patches.h"
#include "platform/files.h"
#include "read/patch.h"
#include "report/visible_text.h"
#include "resolve/resolve.h"
#include "result_table.h"

namespace pchdupes::app {

namespace {

// Lowers only the ASCII capitals, byte by byte, so a multi-byte character is left as it is;
// "Dir/ABC.pch" becomes "dir/abc.pch".
std::string AsciiFolded(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Number(std::size_t n) { return std::to_string(n); }

}  // namespace

// Pads kept with 0 up to the groups already added before this group's own entry, so that kept
// keeps one entry per group even when a caller filled the other vectors directly.
void ResultGroups::AddGroup(const std::vector<std::string>& paths, bool allMissing) {
  kept.resize(GroupCount(), 0);
  kept.push_back(0);
  members.insert(members.end(), paths.begin(), paths.end());
  starts.push_back(members.size());
  allComparedMissing.push_back(allMissing);
}

// distances and digests are added per member and then cut or padded to exactly the group's size,
// so a lines or digests vector longer than paths loses its extra entries and a shorter one leaves
// unknown distances and empty digests.
void ResultGroups::AddSimilarGroup(const std::vector<std::string>& paths, const std::vector<std::uint32_t>& lines,
                                   const std::vector<std::string>& readDigests,
                                   const std::vector<std::int32_t>& copies, std::uint32_t keptIndex) {
  const std::size_t end = members.size() + paths.size();
  distances.insert(distances.end(), lines.begin(), lines.end());
  digests.insert(digests.end(), readDigests.begin(), readDigests.end());
  distances.resize(end, kUnknownDistance);
  digests.resize(end);
  // An index that names no other member of the group is read as none.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // copies holds, for each member, the index within the group of the version it copies; a
    // missing entry, a negative one, one past the group or one naming the member itself all become
    // -1.
    const std::int32_t of = i < copies.size() ? copies[i] : -1;
    copyOf.push_back(of >= 0 && static_cast<std::size_t>(of) < paths.size() && static_cast<std::size_t>(of) != i
                         ? of
                         : -1);
  }
  AddGroup(paths);
  // keptIndex is a position within the group; one past its end falls back to the group's first
  // member.
  kept.back() = keptIndex < paths.size() ? keptIndex : 0;
}

// Gives the member's version as a position in the whole list: copyOf holds an index within the
// group, so the group's start is added to it. A member that copies nothing, or lies past copyOf,
// is its own version.
std::size_t ResultGroups::VersionOf(std::size_t m) const {
  if (m >= copyOf.size() || copyOf[m] < 0) return m;
  // starts is ascending, so the last start not above m is the start of m's group; with starts
  // {0,3,5} and m = 4 that is 3.
  const auto next = std::upper_bound(starts.begin(), starts.end(), m);
  return *(next - 1) + static_cast<std::size_t>(copyOf[m]);
}

// Singular only for exactly one: "1 patch", "0 patches", "2 patches".
std::string PatchesText(std::size_t count) { return count == 1 ? "1 patch" : Number(count) + " patches"; }

// The default fold is the ASCII lowering; SetFold can put a fuller one in its place for paths that
// are not ASCII.
ResultsModel::ResultsModel() : fold_(AsciiFolded), visible_([](const std::string& path) { return pchdupes::VisibleText(path); }) {}

// A new fold makes the folded paths stale, so they are made again the next time a filter needs
// them, and the rows are narrowed again at once.
void ResultsModel::SetFold(Fold fold) {
  fold_ = std::move(fold);
  foldedMade_ = false;
  Narrow();
}

// Only the snapshots of the lists before a move are dropped: a move's undo then has no list to
// bring back and UndoEnded goes the Reinstate way.
void ResultsModel::SetResult(ResultGroups groups, TSectionSet sections) {
  sections_ = sections;
  // Undo's journal stays; what it puts back then joins the new list.
  haveStateBefore_ = false;
  stateBefore_ = State{};
  haveOtherBefore_ = false;
  otherBefore_ = State{};
  const std::size_t members = groups.members.size();
  // A new result starts with nothing marked and nothing in a protected folder.
  Reset(std::move(groups), std::vector<bool>(members, false), std::vector<bool>(members, false));
}

// Every per-member vector is sized to the new list here, so any caller that rebuilds the list goes
// through Reset and nothing indexes past a vector made for the old list.
void ResultsModel::Reset(ResultGroups groups, std::vector<bool> marked, std::vector<bool> inProtectedFolder) {
  groups_ = std::move(groups);
  // listVersion_ moves on with each new list, whatever the caller.
  ++listVersion_;
  groups_.allComparedMissing.resize(groups_.GroupCount(), false);
  groups_.kept.resize(groups_.GroupCount(), 0);
  const std::size_t members = groups_.members.size();
  if (groups_.similar) {
    groups_.distances.resize(members, kUnknownDistance);
    groups_.digests.resize(members);
    groups_.copyOf.resize(members, -1);
  }
  // No group has had its distances measured yet; (size_t)-1 names no member, so DistanceToKept
  // measures each group the first time it is asked.
  measuredFrom_.assign(groups_.GroupCount(), static_cast<std::size_t>(-1));
  measured_.assign(groups_.similar ? members : 0, kUnknownDistance);
  marked_ = std::move(marked);
  protected_ = std::move(inProtectedFolder);
  marked_.resize(members, false);
  protected_.resize(members, false);
  changed_.assign(members, false);
  // The count is taken again from the marks passed in, since they may come from a snapshot rather
  // than from this list.
  markedCount_ = static_cast<std::size_t>(std::count(marked_.begin(), marked_.end(), true));
  info_.assign(members, FileInfo{});
  content_.assign(members, Content::Unknown);
  contentKeeper_.assign(members, static_cast<std::size_t>(-1));
  foldedMade_ = false;
  Narrow();
}


// Counts the marks in the members from the group's start up to the next group's start.
std::size_t ResultsModel::MarkedInGroup(std::size_t group) const {
  std::size_t marked = 0;
  for (std::size_t m = groups_.starts[group]; m < groups_.starts[group + 1]; ++m) marked += marked_[m];
  return marked;
}

// InfoOf looks at each marked file once and caches it, so repeated totals touch the disk only for
// members not seen before.
std::uint64_t ResultsModel::MarkedBytes() const {
  std::uint64_t bytes = 0;
  for (std::size_t m = 0; m < groups_.members.size(); ++m)
    if (marked_[m]) bytes += InfoOf(m).size;
  return bytes;
}

// Unmarking is never refused; marking is refused for a protected member, for one that changed
// since the search, or for the last unmarked member of its group, checked in that order.
ResultsModel::Refusal ResultsModel::SetMarked(std::size_t member, bool mark) {
  // Asking for the mark a member already has does nothing and counts as done, so markedCount_
  // stays right.
  if (mark == marked_[member]) return Refusal::None;
  const std::size_t g = GroupOfMember(member);
  if (mark) {
    if (protected_[member]) return Refusal::Protected;
    // What is on the disk now, not what the search saw.
    if (!Recheck(member)) return Refusal::Changed;
    std::size_t unmarked = 0;
    for (std::size_t m = groups_.starts[g]; m < groups_.starts[g + 1]; ++m) unmarked += !marked_[m];
    // The member being marked is still counted as unmarked here, so a group of three with two
    // marked refuses the third.
    if (unmarked <= 1) return Refusal::LastOfGroup;
  }
  marked_[member] = mark;
  // Adding (size_t)-1 wraps round and takes one off.
  markedCount_ += mark ? 1 : static_cast<std::size_t>(-1);
  return Refusal::None;
}

// Builds the sentence shown when a mark is refused, naming the member through visible_; None gives
// an empty string.
std::string ResultsModel::RefusalText(Refusal refusal, std::size_t member) const {
  const std::string shown = visible_(groups_.members[member]);
  switch (refusal) {
    case Refusal::Protected:
      return shown + " is in a protected folder and stays.";
    case Refusal::Changed:
      if (groups_.similar)
        return shown + " has changed since the search read it; it stays. Search again to compare it as it is now.";
      return shown +
             " has changed since the search and is no longer a duplicate of the patch its group keeps; it stays. "
             "Search again to see its duplicates now.";
    case Refusal::LastOfGroup:
      return "One patch of each group must stay: " + shown + " is the last one of its group not marked to be moved.";
    case Refusal::None:
      break;
  }
  return {};
}

// Walks plan and list together, group by group, with one running member index; groups past the
// plan's end keep their marks, and members past a plan group's end are unmarked and not protected.
void ResultsModel::ApplyPlan(const TResolvePlan& plan) {
  std::size_t member = 0;
  for (std::size_t g = 0; g < groups_.GroupCount() && g < plan.groups.size(); ++g) {
    const TPlanGroup& group = plan.groups[g];
    for (std::size_t i = 0; i < groups_.GroupSize(g); ++i, ++member) {
      const bool inPlan = i < group.members.size();
      // A member found changed by an earlier recheck is never marked by a plan.
      marked_[member] = inPlan && !group.members[i].keep && !changed_[member];
      protected_[member] = inPlan && group.members[i].inProtectedFolder;
    }
  }
  // Counted again from scratch because the plan may have set or cleared any mark.
  markedCount_ = static_cast<std::size_t>(std::count(marked_.begin(), marked_.end(), true));
}

// A plan in which every member is kept, so ApplyPlan takes every mark away.
std::string ResultsModel::ClearMarks() {
  TResolvePlan none;
  for (std::size_t g = 0; g < groups_.GroupCount(); ++g) {
    TPlanGroup group;
    group.members.resize(groups_.GroupSize(g));
    for (TPlanMember& member : group.members) member.keep = true;
    none.groups.push_back(std::move(group));
  }
  ApplyPlan(none);
  return "No patch is marked to be moved.";
}

// The plan is made from the current groups and the sections the search compared; MarkedByRules
// applies it and words the outcome.
std::string ResultsModel::MarkByRules(const std::vector<KeepRule>& rules,
                                      const std::vector<std::string>& protectedFolders,
                                      bool includeAllComparedMissing, const std::vector<std::string>& onlyUnder) {
  return MarkedByRules(
      MakeResolvePlan(GroupPaths(), rules, protectedFolders, sections_, includeAllComparedMissing, onlyUnder),
      includeAllComparedMissing);
}

// Applies the plan, then reuses the plan's own file statuses as cached sizes and times, and sums
// up what was marked, which groups were left alone and which named folders held none of the list.
std::string ResultsModel::MarkedByRules(const TResolvePlan& plan, bool includeAllComparedMissing) {
  ApplyPlan(plan);
  // What the plan saw of each regular file gives the sizes below without
  // looking at every file again here.
  std::size_t member = 0;
  for (std::size_t g = 0; g < groups_.GroupCount() && g < plan.groups.size(); ++g)
    for (std::size_t i = 0; i < groups_.GroupSize(g); ++i, ++member) {
      // Members already looked at keep what was seen then, and members the plan does not cover are
      // skipped.
      if (i >= plan.groups[g].members.size() || info_[member].looked) continue;
      const platform::FileStatus& seen = plan.groups[g].members[i].status;
      if (seen.exists && seen.kind == platform::EntryKind::File)
        info_[member] = FileInfo{true, true, seen.size, seen.modifiedNs};
    }
  std::string said = "Marked " + PatchesText(markedCount_) + " to be moved (" + SizeText(MarkedBytes()) +
                     "); one or more in each group stay.";
  // Groups the plan flags as having none of the compared sections are counted and only mentioned
  // when they were not included.
  const auto leftAlone = static_cast<std::size_t>(std::count_if(
      plan.groups.begin(), plan.groups.end(), [](const TPlanGroup& group) { return group.allComparedMissing; }));
  if (leftAlone > 0 && !includeAllComparedMissing)
    said += leftAlone == 1 ? " 1 group with none of the compared sections was left alone."
                           : " " + Number(leftAlone) + " groups with none of the compared sections were left alone.";
  for (const std::string& folder : plan.emptyProtectedFolders)
    said += " No patch of the list is in the protected folder " + visible_(folder) + ".";
  for (const std::string& folder : plan.emptyOnlyUnderFolders)
    said += " No patch of the list is under " + visible_(folder) + ", to which the marks were limited.";
  return said;
}

// Copies each group's slice of the flat member list into its own vector, in the list's order.
std::vector<std::vector<std::string>> ResultsModel::GroupPaths() const {
  std::vector<std::vector<std::string>> paths(groups_.GroupCount());
  for (std::size_t g = 0; g < groups_.GroupCount(); ++g)
    paths[g].assign(groups_.members.begin() + static_cast<std::ptrdiff_t>(groups_.starts[g]),
                    groups_.members.begin() + static_cast<std::ptrdiff_t>(groups_.starts[g + 1]));
  return paths;
}

// A member is kept unless it is marked; when only is given, a marked member is kept too unless
// only selects it, so a move can be limited to, for example, the marked members on show.
ResultsModel::PlanMarks ResultsModel::MarksToPlan(const std::vector<bool>* only) const {
  PlanMarks marks;
  marks.groups = GroupPaths();
  marks.keep.resize(groups_.members.size());
  for (std::size_t m = 0; m < groups_.members.size(); ++m)
    marks.keep[m] = !marked_[m] || (only != nullptr && !(*only)[m]);
  marks.inProtectedFolder = protected_;
  marks.similar = groups_.similar;
  if (groups_.similar) marks.digests = groups_.digests;
  marks.sections = sections_;
  return marks;
}

// Static in effect: it reads nothing of this model, so a plan can be made from PlanMarks taken
// earlier.
TResolvePlan ResultsModel::PlanOf(const PlanMarks& marks) {
  // The plan is made with the first-member rule only to get its shape and file statuses; each
  // member's keep and protected flag are then set from the marks, in the same flat order as
  // marks.keep.
  TResolvePlan plan = MakeResolvePlan(marks.groups, std::vector<KeepRule>{KeepRule::First}, {}, marks.sections);
  std::size_t member = 0;
  for (TPlanGroup& group : plan.groups) {
    group.similar = marks.similar;
    for (TPlanMember& planned : group.members) {
      planned.keep = marks.keep[member];
      planned.inProtectedFolder = marks.inProtectedFolder[member];
      if (marks.similar) planned.readDigest = marks.digests[member];
      ++member;
    }
  }
  return plan;
}

// The group's chosen patch when it is not marked, else the group's first unmarked member; with
// every member marked it falls back to the chosen one.
std::size_t ResultsModel::KeeperOf(std::size_t group) const {
  const std::size_t chosen = groups_.starts[group] + groups_.kept[group];
  if (!marked_[chosen]) return chosen;
  for (std::size_t m = groups_.starts[group]; m < groups_.starts[group + 1]; ++m)
    if (!marked_[m]) return m;
  return chosen;
}

// Like KeeperOf but never the member itself, so a recheck of the kept patch has another patch to
// compare with; a group with no other unmarked member gives back the member.
std::size_t ResultsModel::KeeperWithout(std::size_t member) const {
  const std::size_t group = GroupOfMember(member);
  const std::size_t chosen = groups_.starts[group] + groups_.kept[group];
  if (chosen != member && !marked_[chosen]) return chosen;
  for (std::size_t m = groups_.starts[group]; m < groups_.starts[group + 1]; ++m)
    if (m != member && !marked_[m]) return m;
  return member;
}

// starts is ascending, so the first start above the member, minus one place, is its group; with
// starts {0,3,5}, member 3 gives group 1.
std::size_t ResultsModel::GroupOfMember(std::size_t member) const {
  const auto next = std::upper_bound(groups_.starts.begin(), groups_.starts.end(), member);
  return static_cast<std::size_t>(next - groups_.starts.begin()) - 1;
}

// A member is compared with its group's keeper; the keeper itself is compared with the next
// member, or with the group's first when it is the last.
std::size_t ResultsModel::ComparedWith(std::size_t member) const {
  const std::size_t group = GroupOfMember(member);
  const std::size_t keeper = KeeperOf(group);
  if (member != keeper) return keeper;
  // For a group of members 3 and 4 kept at 4, the keeper is compared with 3.
  return keeper + 1 < groups_.starts[group + 1] ? keeper + 1 : groups_.starts[group];
}

// Forgets the cached file facts and content of the member and of the patch it is checked against,
// then decides afresh whether the member still stands as the search found it; a member that no
// longer does is flagged changed and loses its mark.
bool ResultsModel::Recheck(std::size_t member) {
  const std::size_t group = GroupOfMember(member);
  // When the member is the keeper it is checked against another member, since checking it against
  // itself would prove nothing.
  const std::size_t keeper = member == KeeperOf(group) ? KeeperWithout(member) : KeeperOf(group);
  info_[member] = FileInfo{};
  info_[keeper] = FileInfo{};
  content_[member] = Content::Unknown;
  bool same = true;
  if (groups_.similar) {
    // Variants differ by design: what counts is that the file is still the
    // one the search read.
    same = StillAsRead(member);
  } else if (keeper != member) {
    // A duplicate must still equal the kept patch on the compared sections; sections_ is put on
    // the member's patch before SameAs compares them.
    LoadedPatch mine = LoadPatch(groups_.members[member]);
    const LoadedPatch kept = LoadPatch(groups_.members[keeper]);
    if (mine.patch && kept.patch) {
      mine.patch->Filter = sections_;
      same = mine.patch->SameAs(kept.patch.get());
    } else {
      same = false;
    }
  }
  // changed_ is set either way, so a member that is back as it was can be marked again.
  changed_[member] = !same;
  if (!same && marked_[member]) {
    marked_[member] = false;
    --markedCount_;
  }
  return same;
}

// An empty digest means the search kept none for this member, and such a member never counts as
// unchanged.
bool ResultsModel::StillAsRead(std::size_t member) const {
  const std::string& digest = groups_.digests[member];
  return !digest.empty() && CurrentDigest(groups_.members[member]) == digest;
}

// Looks at the disk only the first time a member is asked for; Recheck and Reset clear the cache.
// exists comes from the link's own status, size and time from the followed one.
const ResultsModel::FileInfo& ResultsModel::InfoOf(std::size_t member) const {
  FileInfo& info = info_[member];
  if (info.looked) return info;
  info.looked = true;
  const std::string& path = groups_.members[member];
  const platform::FileStatus status = platform::Status(path);
  info.exists = platform::LinkStatus(path).exists;
  info.size = status.size;
  info.modifiedNs = status.modifiedNs;
  return info;
}

// The result is cached together with the keeper it was measured against, so a mark that changes
// the group's keeper makes it measure again.
ResultsModel::Content ResultsModel::ContentOf(std::size_t member) const {
  const std::size_t keeper = KeeperOf(GroupOfMember(member));
  // Unknown is never taken from the cache, so a member is measured until it gets an answer.
  if (contentKeeper_[member] == keeper && content_[member] != Content::Unknown) return content_[member];
  contentKeeper_[member] = keeper;
  const FileInfo& mine = InfoOf(member);
  const FileInfo& kept = InfoOf(keeper);
  Content& content = content_[member];
  if (groups_.similar) {
    if (changed_[member])
      content = Content::NoLongerDuplicate;
    else if (!mine.exists)
      content = Content::Unreadable;
    else
      content = StillAsRead(member) ? Content::Identical : Content::NoLongerDuplicate;
    return content;
  }
  // For duplicates: a changed member says so first, then an unreadable one; different sizes settle
  // "same sound" without reading, and only equal sizes compare the bytes.
  if (changed_[member])
    content = Content::NoLongerDuplicate;
  else if (!mine.exists || !kept.exists)
    content = Content::Unreadable;
  else if (mine.size != kept.size)
    content = Content::SameSound;  // no need to read either
  else
    content = IdenticalFiles(groups_.members[member], groups_.members[keeper]) ? Content::Identical
                                                                               : Content::SameSound;
  return content;
}

// A mark wins over everything else, then a protected folder, then a change since the search;
// "keep" marks the group's current keeper.
std::string ResultsModel::KeepText(std::size_t member) const {
  if (marked_[member]) return "move";
  if (protected_[member]) return "keep (protected)";
  if (changed_[member]) return "stays (changed)";
  return member == KeeperOf(GroupOfMember(member)) ? "keep" : "stays";
}

// Similar patches only say whether the file is still what the search read; duplicates compare with
// their keeper, which itself shows "kept".
std::string ResultsModel::ContentText(std::size_t member) const {
  if (groups_.similar) {
    switch (ContentOf(member)) {
      case Content::Identical: return "as the search read it";
      case Content::Unreadable: return "cannot be read";
      default: return "changed since the search";
    }
  }
  if (member == KeeperOf(GroupOfMember(member))) return "kept";
  switch (ContentOf(member)) {
    case Content::Identical: return "identical file";
    case Content::SameSound: return "same sound";
    case Content::Unreadable: return "cannot be read";
    case Content::NoLongerDuplicate: return "changed since the search";
    case Content::Unknown: break;
  }
  return {};
}

// Distances are measured per group from its current keeper and cached until the keeper changes;
// for duplicates, or a member past the list, nothing is known.
std::uint32_t ResultsModel::DistanceToKept(std::size_t member) const {
  if (!groups_.similar || member >= measured_.size()) return kUnknownDistance;
  const std::size_t group = GroupOfMember(member);
  const std::size_t keeper = KeeperOf(group);
  // measuredFrom_ holds the keeper each group was last measured from; a new keeper, e.g. after the
  // first one is marked, makes the whole group measure again.
  if (measuredFrom_[group] != keeper) {
    measuredFrom_[group] = keeper;
    const std::size_t first = groups_.starts[group], end = groups_.starts[group + 1];
    if (groups_.distances[keeper] == 0) {
      // The search measured from the kept patch (or from a copy of it,
      // which has its compared sections): no file need be read.
      std::copy(groups_.distances.begin() + static_cast<std::ptrdiff_t>(first),
                groups_.distances.begin() + static_cast<std::ptrdiff_t>(end),
                measured_.begin() + static_cast<std::ptrdiff_t>(first));
    } else {
      const LoadedPatch from = LoadPatch(groups_.members[keeper]);
      for (std::size_t m = first; m < end; ++m) {
        const LoadedPatch to = m == keeper || !from.patch ? LoadedPatch{} : LoadPatch(groups_.members[m]);
        // Each member is measured from the loaded keeper, with no need to count beyond the shown
        // limit, and held at one above it, so a distance of 40 with a limit of 10 is stored as 11;
        // members that fail to load stay unknown.
        measured_[m] = m == keeper ? 0
                       : from.patch && to.patch
                           ? static_cast<std::uint32_t>(std::min<std::size_t>(
                                 PatchDistance(*from.patch, *to.patch, sections_, kMaxShownDistance),
                                 kMaxShownDistance + 1))
                           : kUnknownDistance;
      }
    }
  }
  return measured_[member];
}

// For a member 3 lines from the keeper that copies version "a.pch", the text is "copy of a.pch, 3
// lines"; at 0 lines and no copy it is "same sound as the kept".
std::string ResultsModel::DistanceText(std::size_t member) const {
  if (!groups_.similar || member >= measured_.size()) return {};
  if (member == KeeperOf(GroupOfMember(member))) return "kept";
  const std::uint32_t lines = DistanceToKept(member);
  std::string text;
  if (lines == kUnknownDistance)
    text = "not known";
  else if (lines > kMaxShownDistance)
    text = "more than " + Number(kMaxShownDistance) + " lines";
  else if (lines > 0)
    text = lines == 1 ? "1 line" : Number(lines) + " lines";
  const std::size_t version = groups_.VersionOf(member);
  // An empty text means a distance of 0 here: the unknown and the larger distances have all been
  // given words above.
  if (version == member) return text.empty() ? "same sound as the kept" : text;
  const std::string copy = "copy of " + visible_(FileNameOf(groups_.members[version]));
  return text.empty() ? copy : copy + ", " + text;
}

// A file that no longer exists shows "gone" instead of a size.
std::string ResultsModel::SizeColumnText(std::size_t member) const {
  const FileInfo& info = InfoOf(member);
  return info.exists ? SizeText(info.size) : "gone";
}

// Empty for a group with no marks, so the group row stays blank; else e.g. "2 to move".
std::string ResultsModel::GroupMarksText(std::size_t group) const {
  const std::size_t marked = MarkedInGroup(group);
  return marked == 0 ? std::string() : Number(marked) + " to move";
}

// The same text again does nothing, so the rows are not narrowed again for nothing.
void ResultsModel::SetPathFilter(const std::string& text) {
  if (text == pathFilter_) return;
  pathFilter_ = text;
  Narrow();
}

// Packs every folded path into one buffer, each ended by '\0', and records where each begins plus
// one final end; ["A/b", "C"] gives "a/b\0c\0" with starts {0, 4, 6}.
void ResultsModel::FoldPaths() {
  folded_.clear();
  foldedStarts_.clear();
  std::size_t bytes = 0;
  for (const std::string& path : groups_.members) bytes += path.size() + 1;
  folded_.reserve(bytes);
  foldedStarts_.reserve(groups_.members.size() + 1);
  for (const std::string& path : groups_.members) {
    foldedStarts_.push_back(folded_.size());
    // Paths of only ASCII bytes skip the fold function and take the byte lowering.
    const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    folded_ += ascii ? AsciiFolded(path) : fold_(path);
    folded_ += '\0';
  }
  foldedStarts_.push_back(folded_.size());
  foldedMade_ = true;
}

// Recomputes which members match the path filter and which groups are on show; with no filter
// every group is shown in the list's order.
void ResultsModel::Narrow() {
  const std::size_t groups = groups_.GroupCount();
  const std::size_t members = groups_.members.size();
  shownGroups_.clear();
  rowOfGroup_.assign(groups, -1);
  matches_.assign(members, false);
  matchCount_ = 0;

  if (!pathFilter_.empty()) {
    // Paths are folded the first time a filter needs them, and once per list.
    if (!foldedMade_) FoldPaths();
    // The filter text is folded the same way as the paths so the search ignores case as the fold
    // does.
    const std::string needle = fold_(pathFilter_);
    const std::string_view haystack(folded_);
    // One pass over the buffer: after a hit the search goes on at the next
    // member, so each member is looked at once.
    std::size_t from = 0;
    while (!needle.empty() && from < haystack.size()) {
      const std::size_t hit = haystack.find(needle, from);
      if (hit == std::string_view::npos) break;
      // The first start above the hit names the member after it; in "a/b\0c\0" with starts
      // {0,4,6}, a hit for "b" at 2 finds start 4, so member 0, and 2 + 1 < 4 keeps it inside that
      // path.
      const auto next = std::upper_bound(foldedStarts_.begin(), foldedStarts_.end(), hit);
      const auto member = static_cast<std::size_t>(next - foldedStarts_.begin() - 1);
      // A hit that runs over the member's end spans two paths.
      if (hit + needle.size() < *next) {
        matches_[member] = true;
        ++matchCount_;
      }
      from = *next;
    }
  }

  // A group is shown when any of its members matches; its row among those shown is recorded for
  // the windows.
  for (std::size_t g = 0; g < groups; ++g) {
    bool shown = pathFilter_.empty();
    for (std::size_t i = groups_.starts[g]; !shown && i < groups_.starts[g + 1]; ++i) shown = matches_[i];
    if (!shown) continue;
    rowOfGroup_[g] = static_cast<int>(shownGroups_.size());
    shownGroups_.push_back(static_cast<int>(g));
  }
}

// Empty when no filter is set or the list is empty; else "No path contains this text" or, e.g., "2
// of 5 groups".
std::string ResultsModel::ShownCountText() const {
  const std::size_t all = groups_.GroupCount();
  const std::size_t shown = shownGroups_.size();
  if (pathFilter_.empty() || all == 0) return {};
  if (shown == 0) return "No path contains this text";
  return Number(shown) + " of " + (all == 1 ? std::string("1 group") : Number(all) + " groups");
}

// The marks of the groups on show, with every member of a hidden group left unmarked, so a move
// can be limited to what the user sees.
std::vector<bool> ResultsModel::MarkedShown() const {
  std::vector<bool> shown(groups_.members.size(), false);
  for (std::size_t g = 0; g < groups_.GroupCount(); ++g) {
    if (!ShowsGroup(g)) continue;
    for (std::size_t m = groups_.starts[g]; m < groups_.starts[g + 1]; ++m) shown[m] = marked_[m];
  }
  return shown;
}

// Counts the marks in groups the filter hides, so the move dialog can say some of the moves are
// not on the screen.
std::size_t ResultsModel::MarkedHidden() const {
  std::size_t hidden = 0;
  for (std::size_t g = 0; g < groups_.GroupCount(); ++g)
    if (!ShowsGroup(g)) hidden += MarkedInGroup(g);
  return hidden;
}

// where is put in as given, after the count and total size of every marked patch, on show or not.
std::string ResultsModel::MoveQuestion(const std::string& where) const {
  return "Move " + PatchesText(markedCount_) + " (" + SizeText(MarkedBytes()) + ") " + where + "?";
}

// The hidden count is put ahead of the standard text, with a blank line between.
std::string ResultsModel::MoveDetails() const {
  std::string details =
      "Each one is checked again right before it moves, and every move is written to a journal first; Undo puts "
      "them back. Nothing is deleted.";
  const std::size_t hidden = MarkedHidden();
  if (hidden > 0)
    details = Number(hidden) + " of them " + (hidden == 1 ? "is" : "are") +
              " not shown: the filter hides their groups.\n\n" + details;
  return details;
}

// The rebuilt list keeps the marks and protected flags of the members left.
void ResultsModel::RemoveMembers(const std::vector<std::string>& gone) {
  State left = Without(Current(), gone);
  Reset(std::move(left.groups), std::move(left.marked), std::move(left.inProtectedFolder));
}

// Builds a list without the given paths, group by group, keeping each member's marks, protected
// flag, distance and digest; a group left with fewer than two members is dropped.
ResultsModel::State ResultsModel::Without(const State& state, const std::vector<std::string>& gone) {
  const ResultGroups& groups = state.groups;
  std::vector<std::string> sorted = gone;
  std::sort(sorted.begin(), sorted.end());
  // The gone paths are sorted once so each member is looked up by binary search.
  auto isGone = [&](const std::string& path) { return std::binary_search(sorted.begin(), sorted.end(), path); };
  ResultGroups kept;
  kept.root = groups.root;
  kept.similar = groups.similar;
  kept.similarLines = groups.similarLines;
  std::vector<bool> marked, inProtected;
  for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
    std::vector<std::string> paths, digests;
    std::vector<std::uint32_t> distances;
    std::vector<std::int32_t> copies;
    // Per version left, its new index: the first of its set still there
    // stands for the set when the version itself went.
    std::unordered_map<std::size_t, std::int32_t> versionAt;
    // keeper is the member the group keeps, as a position in the whole old list, so it can be met
    // again as the members are walked.
    const std::size_t keeper = groups.starts[g] + groups.kept[g];
    std::optional<std::uint32_t> keptAt;
    std::vector<bool> groupMarks, groupProtected;
    for (std::size_t m = groups.starts[g]; m < groups.starts[g + 1]; ++m) {
      if (isGone(groups.members[m])) continue;
      // The kept patch's new position within the group, when it is still there.
      if (m == keeper) keptAt = static_cast<std::uint32_t>(paths.size());
      paths.push_back(groups.members[m]);
      if (groups.similar) {
        distances.push_back(groups.distances[m]);
        digests.push_back(groups.digests[m]);
        const auto [at, added] =
            versionAt.emplace(groups.VersionOf(m), static_cast<std::int32_t>(paths.size() - 1));
        copies.push_back(added ? -1 : at->second);
      }
      groupMarks.push_back(state.marked[m]);
      groupProtected.push_back(state.inProtectedFolder[m]);
    }
    // One patch alone is no longer a group; its marks are dropped with it, so marks and members
    // stay in step.
    if (paths.size() < 2) continue;
    // The kept patch went: a copy of it left (the same bytes) keeps the
    // group, or else the first left.
    if (groups.similar && !keptAt) {
      const auto copy = versionAt.find(groups.VersionOf(keeper));
      if (copy != versionAt.end()) keptAt = static_cast<std::uint32_t>(copy->second);
    }
    if (groups.similar)
      kept.AddSimilarGroup(paths, distances, digests, copies, keptAt.value_or(0));
    else
      kept.AddGroup(paths, groups.allComparedMissing[g]);
    marked.insert(marked.end(), groupMarks.begin(), groupMarks.end());
    inProtected.insert(inProtected.end(), groupProtected.begin(), groupProtected.end());
  }
  // Never below zero, even when more paths went than the list counted.
  kept.patches = groups.patches - std::min(groups.patches, gone.size());
  return State{std::move(kept), std::move(marked), std::move(inProtected)};
}

// Puts back into a duplicates list the patches an undo restored: those of a moved group whose
// other members are still in the list join that group, and a group none of whose members is left
// comes back as a new group when two or more of it exist again. Gives the number of patches that
// came back.
std::size_t ResultsModel::Reinstate(const std::vector<std::vector<std::string>>& groups, std::size_t patchesBack) {
  // A later search measured its variants without them, and read no bytes of
  // theirs to check a move against: only a search again can place them.
  if (groups_.similar) return 0;
  // Maps each path already in the list to its group, to find where restored patches belong.
  std::unordered_map<std::string, std::ptrdiff_t> groupOf;
  for (std::size_t g = 0; g < groups_.GroupCount(); ++g)
    for (std::size_t m = groups_.starts[g]; m < groups_.starts[g + 1]; ++m)
      groupOf.emplace(groups_.members[m], static_cast<std::ptrdiff_t>(g));
  std::vector<std::vector<std::string>> joining(groups_.GroupCount());
  std::vector<std::vector<std::string>> added;
  std::size_t joined = 0;
  // into ends as the list group of the last path of this group found there; only paths not in the
  // list and found on the disk go into there.
  for (const std::vector<std::string>& group : groups) {
    std::vector<std::string> there;
    std::ptrdiff_t into = -1;
    for (const std::string& path : group) {
      if (const auto found = groupOf.find(path); found != groupOf.end()) {
        into = found->second;
        continue;
      }
      if (platform::Status(path).exists) there.push_back(path);
    }
    // A group with no member in the list and fewer than two restored files is passed over.
    if (into >= 0) {
      auto& to = joining[static_cast<std::size_t>(into)];
      to.insert(to.end(), there.begin(), there.end());
    } else if (there.size() >= 2) {
      added.push_back(there);
    } else {
      continue;
    }
    // The paths taken are recorded so that the same path in a later group is not taken twice; for
    // a new group they are recorded with -1.
    for (const std::string& path : there) groupOf.emplace(path, into);
    joined += there.size();
  }
  // Nothing came back, so the list and its marks are left as they are.
  if (joined == 0) return 0;
  ResultGroups result;
  result.root = groups_.root;
  // The count of patches rises by what the undo restored.
  result.patches = groups_.patches + patchesBack;
  std::vector<bool> marked, inProtected;
  std::vector<std::vector<std::string>> paths = GroupPaths();
  for (std::size_t g = 0; g < groups_.GroupCount(); ++g) {
    paths[g].insert(paths[g].end(), joining[g].begin(), joining[g].end());
    for (std::size_t m = groups_.starts[g]; m < groups_.starts[g + 1]; ++m) {
      marked.push_back(marked_[m]);
      inProtected.push_back(protected_[m]);
    }
    // Joining patches come in unmarked and not in a protected folder, after the group's own
    // members.
    marked.resize(marked.size() + joining[g].size(), false);
    inProtected.resize(marked.size(), false);
    result.AddGroup(paths[g], groups_.allComparedMissing[g]);
  }
  // New groups go after all the existing ones, so the rows of the groups already there do not
  // move.
  for (const std::vector<std::string>& group : added) {
    result.AddGroup(group);
    marked.resize(marked.size() + group.size(), false);
    inProtected.resize(marked.size(), false);
  }
  Reset(std::move(result), std::move(marked), std::move(inProtected));
  return joined;
}

// Gives the whole group, every member, once for each group with a marked member (among only, when
// given), so an undo can place restored patches back next to the ones that stayed.
std::vector<std::vector<std::string>> ResultsModel::GroupsOfMarked(const std::vector<bool>* only) const {
  std::vector<std::vector<std::string>> moved;
  for (std::size_t g = 0; g < groups_.GroupCount(); ++g)
    for (std::size_t m = groups_.starts[g]; m < groups_.starts[g + 1]; ++m)
      if (marked_[m] && (only == nullptr || (*only)[m])) {
        moved.emplace_back(groups_.members.begin() + static_cast<std::ptrdiff_t>(groups_.starts[g]),
                           groups_.members.begin() + static_cast<std::ptrdiff_t>(groups_.starts[g + 1]));
        break;
      }
  return moved;
}

// Called before a move: snapshots the list so the move's undo can restore it, and records the
// moved groups, folder and sections for Reinstate.
void ResultsModel::MoveStarting(const std::vector<bool>* only) {
  stateBefore_ = Current();
  haveStateBefore_ = true;
  // What the other list's undo would bring back is this list before this
  // move: no longer the list it was.
  haveOtherBefore_ = false;
  otherBefore_ = State{};
  // movedGroups_ outlives the snapshot: after a new search it is what Reinstate uses.
  movedGroups_ = GroupsOfMarked(only);
  movedRoot_ = groups_.root;
  movedSections_ = sections_;
}

// No move took place, so there is nothing for an undo to bring back.
ResultsModel::Summary ResultsModel::MoveFailed(const std::string& why) {
  haveStateBefore_ = false;
  return Summary{"Nothing was done: " + why, {}};
}

// Keeps the journal for Undo, drops the moved patches from the list and words the outcome; any
// member not moved with a reason is listed as a problem.
ResultsModel::Summary ResultsModel::MoveEnded(const TResolveResult& result, const std::string& journal) {
  undoJournal_ = journal;
  Summary summary;
  std::vector<std::string> moved;
  for (const TMemberResult& member : result.members) {
    if (member.outcome == TMemberResult::Outcome::Moved)
      moved.push_back(member.path);
    else if (!member.reason.empty())
      summary.problems.push_back(visible_(member.path) + ": " + member.reason);
  }
  // Only members that actually moved leave the list; skipped ones stay with their marks.
  RemoveMembers(moved);
  summary.text = "Moved " + PatchesText(result.MovedCount()) + " (" + SizeText(result.MovedBytes()) + "); " +
                 Number(result.SkippedCount()) + " skipped" +
                 (result.notTried > 0 ? "; " + Number(result.notTried) + " not tried." : ".");
  if (result.stopped) summary.text = "Stopped. " + summary.text;
  if (!result.failure.empty()) summary.text += " " + result.failure;
  summary.text += " Journal: " + visible_(journal);
  return summary;
}

// The other list moved these patches: this list loses them too, and its state before is kept so
// the other list's undo can restore it.
void ResultsModel::OtherMoveEnded(const std::vector<std::string>& moved) {
  if (moved.empty()) return;
  // The snapshot is taken before the removal, with the moved patches still in it.
  otherBefore_ = Current();
  haveOtherBefore_ = true;
  // This list's own undo brings back its list without them too.
  if (haveStateBefore_) stateBefore_ = Without(stateBefore_, moved);
  RemoveMembers(moved);
}

// The other list's move was undone: its snapshot of this list comes back, but each member keeps
// the mark it has now, and members missing now come back unmarked.
void ResultsModel::OtherMoveUndone() {
  if (!haveOtherBefore_) return;
  haveOtherBefore_ = false;
  State before = std::move(otherBefore_);
  otherBefore_ = State{};
  // Marks are matched by path, since positions differ between the snapshot and the current list.
  std::unordered_map<std::string, bool> markNow;
  for (std::size_t m = 0; m < groups_.members.size(); ++m) markNow.emplace(groups_.members[m], marked_[m]);
  for (std::size_t m = 0; m < before.groups.members.size(); ++m) {
    const auto now = markNow.find(before.groups.members[m]);
    before.marked[m] = now != markNow.end() && now->second;
  }
  Reset(std::move(before.groups), std::move(before.marked), std::move(before.inProtectedFolder));
}

// Restores the list from before this list's move when that snapshot is still held; otherwise,
// after a later search, restored patches are rejoined to a duplicates list of the same folder and
// sections, or a note says to search again.
ResultsModel::Summary ResultsModel::UndoEnded(const TUndoResult& result) {
  using Outcome = TUndoEntryResult::Outcome;
  const std::size_t restored = result.Count(Outcome::Restored);
  std::string listNote;
  // The snapshot exists only between MoveStarting and this undo with no SetResult between;
  // MoveFailed clears it.
  if (haveStateBefore_) {
    State before = std::move(stateBefore_);
    Reset(std::move(before.groups), std::move(before.marked), std::move(before.inProtectedFolder));
  } else if (restored > 0) {
    // A search has come between: what came back joins its list, when it
    // compared the same.
    if (groups_.similar)
      listNote = " Search again to see them among the similar patches.";
    else if (groups_.root == movedRoot_ && sections_ == movedSections_)
      Reinstate(movedGroups_, restored);
    else
      listNote = " The list is of a search of other sections or another folder: search again to see them in it.";
  }
  haveStateBefore_ = false;
  // The other list's undo would bring back this list as it was before this
  // undo changed it.
  haveOtherBefore_ = false;
  otherBefore_ = State{};
  Summary summary;
  for (const std::string& problem : result.problems) summary.problems.push_back(problem);
  for (const TUndoEntryResult& entry : result.entries)
    if (entry.outcome == Outcome::Refused) summary.problems.push_back(visible_(entry.path) + ": " + entry.reason);
  // A stopped undo keeps the journal so Undo again can put back the rest.
  if (!result.stopped) undoJournal_.clear();
  summary.text = "Put back " + PatchesText(restored) + "; " + Number(result.Count(Outcome::Refused)) +
                 " could not be put back." + listNote;
  // What a move cut short had left, tidied: the first said, the rest counted.
  if (!result.notes.empty())
    summary.text += " " + visible_(result.notes.front()) +
                    (result.notes.size() > 1 ? " (and " + Number(result.notes.size() - 1) + " more such)." : ".");
  // The stop notice leads the text so it is read first.
  if (result.stopped) summary.text = "Stopped; Undo again puts back the rest. " + summary.text;
  return summary;
}

}  // namespace pchdupes::app
