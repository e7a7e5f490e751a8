// What a results window decides, without a toolkit: the duplicate groups of
// a run, the patch each group keeps, the marks of the patches to move, what
// the path filter shows, and what a move or an undo leaves of the list. The
// Qt window and the Win32 window each show one through a ResultTable.
//
// A group always keeps at least one member unmarked, and the patch the
// group keeps is the one its search chose (for similar patches the newest)
// while that is unmarked, else the first unmarked one: the group is named
// by it and its members are compared with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "read/section_set.h"
#include "report/size_text.h"
#include "resolve/resolve.h"
#include "resolve/resolve_plan.h"
#include "resolve/undo.h"

namespace pchdupes::app {

// The groups of a result: the paths of every group's members, group after
// group, each group in list order; group g is members[starts[g]] up to
// members[starts[g + 1]].
struct ResultGroups {
  std::vector<std::string> members;
  std::vector<std::size_t> starts{0};
  // Per group: its members have none of the compared sections, so they
  // match only because there was nothing to compare.
  std::vector<bool> allComparedMissing;
  std::size_t patches = 0;  // patches in the list the groups were found in
  std::string root;          // the root the search was given
  // Found by the fast comparison: out.txt lists each member with the next
  // one of its chain, not with all the others.
  bool fast = false;
  // Groups of similar patches, not of duplicates: each member's distance in
  // lines as the search measured it (0 for the patch it was measured from
  // and its copies), the digest (DigestText) of its bytes as the search
  // read them, and the member of its group it is a copy of (its index
  // within the group, -1 for none), all beside members.
  bool similar = false;
  std::size_t similarLines = 0;  // the limit they were found within
  std::vector<std::uint32_t> distances;
  std::vector<std::string> digests;
  std::vector<std::int32_t> copyOf;
  // Per group, the member (its index within the group) kept while it is
  // not marked: the newest version for similar patches, else the first.
  std::vector<std::uint32_t> kept;

  std::size_t GroupCount() const { return starts.size() - 1; }
  std::size_t GroupSize(std::size_t g) const { return starts[g + 1] - starts[g]; }
  const std::string& Member(std::size_t g, std::size_t i) const { return members[starts[g] + i]; }
  void AddGroup(const std::vector<std::string>& paths, bool allMissing = false);
  void AddSimilarGroup(const std::vector<std::string>& paths, const std::vector<std::uint32_t>& lines,
                       const std::vector<std::string>& readDigests, const std::vector<std::int32_t>& copies = {},
                       std::uint32_t keptIndex = 0);
  // The member (a position in members) that member m is a copy of, or m.
  std::size_t VersionOf(std::size_t m) const;
};

// A distance not known (the group's first patch could not be read again).
inline constexpr std::uint32_t kUnknownDistance = 0xFFFFFFFF;

class ResultsModel {
public:
  // Why a mark was refused.
  enum class Refusal { None, Protected, Changed, LastOfGroup };
  // How a member stands to the patch its group keeps.
  enum class Content : char { Unknown, Identical, SameSound, Unreadable, NoLongerDuplicate };
  // What the file system said of a member when it was first looked at.
  struct FileInfo {
    bool looked = false;
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
  };

  // Folds a path (bytes) for the filter's case-blind matching; by default
  // ASCII letters only. The Qt window folds all of Unicode.
  using Fold = std::function<std::string(std::string_view)>;
  // A path (bytes) made safe to show in a text; by default
  // pchdupes::VisibleText.
  using Visible = std::function<std::string(const std::string&)>;

  ResultsModel();
  void SetFold(Fold fold);
  std::string Folded(std::string_view path) const { return fold_(path); }
  void SetVisibleText(Visible visible) { visible_ = std::move(visible); }
  std::string VisibleText(const std::string& path) const { return visible_(path); }

  // A new result, with no member marked.
  void SetResult(ResultGroups groups, TSectionSet sections);
  const ResultGroups& Groups() const { return groups_; }
  TSectionSet Sections() const { return sections_; }
  std::size_t GroupCount() const { return groups_.GroupCount(); }

  // Marks.
  bool IsMarked(std::size_t member) const { return marked_[member]; }
  bool IsProtected(std::size_t member) const { return protected_[member]; }
  // Whether the last look found the member no longer a duplicate.
  bool IsChanged(std::size_t member) const { return changed_[member]; }
  std::size_t MarkedCount() const { return markedCount_; }
  std::size_t MarkedInGroup(std::size_t group) const;
  std::uint64_t MarkedBytes() const;
  // Marks or unmarks a member as the user asks; a mark is refused for a
  // member in a protected folder, one that is no longer a duplicate of the
  // kept patch on the disk, and the last unmarked one of its group.
  Refusal SetMarked(std::size_t member, bool mark);
  // The text that tells the user why.
  std::string RefusalText(Refusal refusal, std::size_t member) const;
  // Marks as a plan says (its groups those of the result, in order).
  void ApplyPlan(const TResolvePlan& plan);
  // Unmarks every member. Returns the status line that says so, in place of
  // the one that told what was marked.
  std::string ClearMarks();
  // Marks by keep rules and protected folders: every member but the kept
  // ones of each group, and with `onlyUnder` only members under one of
  // those folders. Returns the status line that says what was marked.
  std::string MarkByRules(const std::vector<KeepRule>& rules, const std::vector<std::string>& protectedFolders,
                          bool includeAllComparedMissing, const std::vector<std::string>& onlyUnder = {});
  // The same in two steps, so that the slow one (looking at every file) can
  // run away from the window: the plan MakeResolvePlan made of GroupPaths()
  // with the rules is applied here, and the status line returned.
  std::string MarkedByRules(const TResolvePlan& plan, bool includeAllComparedMissing);
  // Changes whenever the list's groups do (a new result, a move, an undo):
  // a plan made of an earlier list is not to be applied to this one.
  std::uint64_t ListVersion() const { return listVersion_; }

  // The groups' paths, as the core takes them.
  std::vector<std::vector<std::string>> GroupPaths() const;
  // The groups with their marks, as the core acts on them; each file is
  // looked at now. With `only`, a marked member moves only where it is true.
  TResolvePlan Plan(const std::vector<bool>* only = nullptr) const { return PlanOf(MarksToPlan(only)); }
  // The same in two steps, so that the files can be looked at away from
  // the window: the groups and their marks as they are now, copied, and
  // the plan made of them.
  struct PlanMarks {
    std::vector<std::vector<std::string>> groups;
    std::vector<bool> keep;  // per member, as in members
    std::vector<bool> inProtectedFolder;
    std::vector<std::string> digests;  // for similar patches
    bool similar = false;
    TSectionSet sections{};
  };
  PlanMarks MarksToPlan(const std::vector<bool>* only = nullptr) const;
  static TResolvePlan PlanOf(const PlanMarks& marks);

  // The member (a position in members) that group g keeps.
  std::size_t KeeperOf(std::size_t group) const;
  std::size_t GroupOfMember(std::size_t member) const;
  // Looks at a member and the patch its group keeps (or, for the kept one,
  // the patch that would be kept without it) on the disk again. A member
  // that is no longer a duplicate stays, is unmarked and cannot be marked
  // until a new search. Returns whether it still is a duplicate.
  bool Recheck(std::size_t member);
  // The member shown against the selected one: the kept patch, or for the
  // kept one the next member of its group.
  std::size_t ComparedWith(std::size_t member) const;

  const FileInfo& InfoOf(std::size_t member) const;
  Content ContentOf(std::size_t member) const;
  // "keep", "move", "keep (protected)", "stays", "stays (changed)".
  std::string KeepText(std::size_t member) const;
  // "kept", "identical file", "same sound", ...; for similar patches "as
  // the search read it" or "changed since the search".
  std::string ContentText(std::size_t member) const;
  // For similar patches: the distance in lines from the patch its group
  // keeps now, measured the first time it is asked for after the kept
  // patch changed (kUnknownDistance when either cannot be read).
  std::uint32_t DistanceToKept(std::size_t member) const;
  // "kept", "1 line", "2 lines", "more than 1000 lines", "not known"; for a
  // copy, "copy of NAME" with the lines of its version.
  std::string DistanceText(std::size_t member) const;
  // The size, or "gone".
  std::string SizeColumnText(std::size_t member) const;
  // "N to move" for a group with marks; empty without.
  std::string GroupMarksText(std::size_t group) const;

  // The path filter: the members whose path holds the text typed into the
  // window's filter box, ignoring letter case, and the groups with such a
  // member (every group without a text). It stays through marks and is
  // applied again to a changed list.
  void SetPathFilter(const std::string& text);
  const std::string& PathFilter() const { return pathFilter_; }
  bool MatchesPathFilter(std::size_t member) const { return !matches_.empty() && matches_[member]; }
  std::size_t MatchCount() const { return matchCount_; }
  bool ShowsGroup(std::size_t group) const { return group < rowOfGroup_.size() && rowOfGroup_[group] >= 0; }
  const std::vector<int>& ShownGroups() const { return shownGroups_; }
  // The row a shown group is on, or -1.
  int RowOfGroup(std::size_t group) const { return rowOfGroup_[group]; }
  // "N of M groups" while a path filter is set; empty without.
  std::string ShownCountText() const;

  // The marked members, and those of them in groups the filter hides.
  std::vector<bool> MarkedShown() const;
  std::size_t MarkedHidden() const;
  // The question before a move of the marked patches `where` ("to the
  // Trash", "into F"), and its details.
  std::string MoveQuestion(const std::string& where) const;
  std::string MoveDetails() const;

  // The result without the given members (moved away); a group left with
  // fewer than two goes. The others keep their marks.
  void RemoveMembers(const std::vector<std::string>& gone);
  // Puts groups of an earlier result back after an undo brought their files
  // back: each group's members that are there now join the group that holds
  // one of them, or else form a group of their own when there are two or
  // more. The members that join are not marked. `patchesBack` files came
  // back that the result's search did not see. Returns how many joined.
  std::size_t Reinstate(const std::vector<std::vector<std::string>>& groups, std::size_t patchesBack);
  // The groups of the marked members, as they are: what an undo of their
  // move puts back into a later list. With `only` as for Plan.
  std::vector<std::vector<std::string>> GroupsOfMarked(const std::vector<bool>* only = nullptr) const;

  // Acting on the marks. A move of the marked members (only those where
  // `only` is true, when given) is about to start: the list as it is now
  // comes back with an undo of it while no new result came between, and
  // otherwise what the undo puts back joins the new list.
  void MoveStarting(const std::vector<bool>* only = nullptr);
  // What a window says when an action ends: a status line, and the patches
  // left where they were with the reason ("path: why").
  struct Summary {
    std::string text;
    std::vector<std::string> problems;
  };
  // The move could not start (its journal could not be made, say).
  Summary MoveFailed(const std::string& why);
  // The move ended into `journal`: the moved members leave the list.
  Summary MoveEnded(const TResolveResult& result, const std::string& journal);
  // An undo of the last move ended: the list as it was before the move, or
  // what came back joined to a later one.
  Summary UndoEnded(const TUndoResult& result);
  // The other list of the same search (the other tab) moved `moved` away:
  // they leave this list too, and this list as it was comes back with that
  // move's undo (OtherMoveUndone), unless this list changed itself since.
  // The patches that come back are not marked; the others keep their marks.
  void OtherMoveEnded(const std::vector<std::string>& moved);
  void OtherMoveUndone();
  // The journal that Undo puts back; empty when there is none.
  const std::string& UndoJournal() const { return undoJournal_; }
  bool CanUndo() const { return !undoJournal_.empty(); }

private:
  struct State {
    ResultGroups groups;
    std::vector<bool> marked;
    std::vector<bool> inProtectedFolder;
  };

  void Reset(ResultGroups groups, std::vector<bool> marked, std::vector<bool> inProtectedFolder);
  State Current() const { return State{groups_, marked_, protected_}; }
  // `state` without the given members; a group left with fewer than two goes.
  static State Without(const State& state, const std::vector<std::string>& gone);
  // Similar patches: whether a member still holds the bytes the search read.
  bool StillAsRead(std::size_t member) const;
  std::size_t KeeperWithout(std::size_t member) const;
  void FoldPaths();
  void Narrow();

  ResultGroups groups_;
  TSectionSet sections_{};
  std::vector<bool> marked_;
  std::vector<bool> protected_;
  std::vector<bool> changed_;
  std::size_t markedCount_ = 0;
  mutable std::vector<FileInfo> info_;
  mutable std::vector<Content> content_;
  mutable std::vector<std::size_t> contentKeeper_;
  // Per group, the kept patch its members' distances in measured_ are from.
  mutable std::vector<std::size_t> measuredFrom_;
  mutable std::vector<std::uint32_t> measured_;

  Fold fold_;
  Visible visible_;
  std::string pathFilter_;
  // Every member's folded path, one after another, each followed by a zero
  // byte; member i's begins at foldedStarts_[i]. Made when a filter needs it.
  std::string folded_;
  std::vector<std::size_t> foldedStarts_;
  bool foldedMade_ = false;
  std::vector<bool> matches_;
  std::size_t matchCount_ = 0;
  std::vector<int> shownGroups_;
  std::vector<int> rowOfGroup_;

  std::uint64_t listVersion_ = 0;
  std::string undoJournal_;
  // The list as it was before the last move, while it is the one shown.
  bool haveStateBefore_ = false;
  State stateBefore_;
  // The list as it was before the other list's last move took patches
  // from it, while nothing else changed it.
  bool haveOtherBefore_ = false;
  State otherBefore_;
  // The groups the last move took patches from, as they were, and what
  // their search compared: what an undo puts back into a later list.
  std::vector<std::vector<std::string>> movedGroups_;
  std::string movedRoot_;
  TSectionSet movedSections_{};
};

// "1 patch", "N patches".
std::string PatchesText(std::size_t count);
// "1 byte", "N bytes", "1.5 KiB", ...: as the command line writes sizes.
using ::pchdupes::SizeText;

}  // namespace pchdupes::app
