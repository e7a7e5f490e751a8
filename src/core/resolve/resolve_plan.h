// Which patches of each duplicate group stay and which are moved away.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "read/section_set.h"

namespace pchdupes {

// How the one patch to keep is chosen. Rules are tie-breaks in the order
// given; list order decides last.
enum class KeepRule { First, Newest, Oldest, ShortestPath, LongestPath };

std::string_view KeepRuleWord(KeepRule rule);
const std::vector<KeepRule>& AllKeepRules();

// The rules of a comma-separated list of words ("newest,shortest-path"), or
// nothing when a word is unknown or the list is empty (then `unknown` holds
// the word).
std::optional<std::vector<KeepRule>> ParseKeepRules(std::string_view list, std::string& unknown);

// Why a member of a plan stays. The rules set it; a member kept by hand
// afterwards keeps None.
enum class KeepReason {
  None,                // not kept by the rules
  Chosen,              // the one the keep rules chose (see TPlanMember::choice)
  Protected,           // under a protected folder
  OutsideOnlyUnder,    // not under any of the folders moves are limited to
  SameFileAsKept,      // the kept patch's own file under another name
  AllComparedMissing,  // its group shares no compared section at all
};

// What decided the choice of a kept patch over the others of its group: the
// last tie-break that was needed.
enum class ChoiceBasis {
  OnlyCandidate,  // no other member could have been kept
  StillThere,     // the others are gone since the search
  RegularFile,    // the others are links
  Rule,           // the keep rule in TPlanMember::choiceRule
  ListOrder,      // every rule tied: the first in the list
};

struct TPlanMember {
  std::string path;
  bool keep = false;
  bool inProtectedFolder = false;  // kept, and never touched
  // Kept, and never touched: moves are limited to folders it is not under.
  bool outsideOnlyUnder = false;
  KeepReason keepReason = KeepReason::None;
  ChoiceBasis choice = ChoiceBasis::OnlyCandidate;  // when Chosen
  KeepRule choiceRule = KeepRule::First;            // when choice is Rule
  // Kept because it is a kept patch's own file under another name (a hard
  // link) or the file a kept link leads to: moving it would take the kept
  // patch away.
  bool sameFileAsKept = false;
  platform::FileStatus status;     // the entry as it was when planned
  std::int64_t modifiedNs = 0;     // of what it leads to, for the rules
  // In a group of similar patches: the digest of its bytes as the search
  // read them (DigestText), which they must still be when it moves.
  std::string readDigest;
};

struct TPlanGroup {
  std::vector<TPlanMember> members;  // in list order
  // No member has any of the compared sections: they are duplicates only
  // because there was nothing to compare, which is no sameness to act on.
  // The rules keep every member of such a group unless told to include it.
  bool allComparedMissing = false;
  // Variants of one another, not duplicates: they differ by design, so a
  // member moves only while its bytes are still those the search read.
  bool similar = false;
};

struct TResolvePlan {
  std::vector<TPlanGroup> groups;
  // The protected folders, as given, under which no member of any group lies.
  std::vector<std::string> emptyProtectedFolders;
  // The same for the folders moves are limited to.
  std::vector<std::string> emptyOnlyUnderFolders;

  std::size_t KeepCount() const;
  // The members that would move: neither kept nor gone since the search.
  std::size_t MoveCount() const;
  std::uint64_t MoveBytes() const;
};

// A plan for groups given as their members' paths in list order, for a
// search that compared `sections` (a group is marked allComparedMissing when
// the first of its members that can be read has none of them). Every member
// under a protected folder is kept; a group with none there keeps the one
// member the rules choose (members that are not there are never chosen
// while another is, nor links while a regular file is). Every other member
// is to be moved, so each group keeps at least one, unless it is the kept
// patch's own file (sameFileAsKept).
//
// When `onlyUnder` is not empty, only members under one of those folders may
// move: every other member stays, as if protected, and a group with such a
// member needs no member of its own to stay, as with protected folders.
TResolvePlan MakeResolvePlan(const std::vector<std::vector<std::string>>& groups, std::span<const KeepRule> rules,
                             const std::vector<std::string>& protectedFolders, TSectionSet sections,
                             bool includeAllComparedMissing = false, const std::vector<std::string>& onlyUnder = {});

// Applies the rules and the protected folders to a plan's groups again,
// keeping the paths, what was seen of them and allComparedMissing. A member
// is under a protected folder when its path says so or when the folder, or
// a folder the path passes through, is the protected folder itself under
// another name (through a link, or a folder mounted twice); the folders in
// `onlyUnder` are known the same way. Relative folders are taken from the
// working folder.
void MarkByRules(TResolvePlan& plan, std::span<const KeepRule> rules, const std::vector<std::string>& protectedFolders,
                 bool includeAllComparedMissing = false, const std::vector<std::string>& onlyUnder = {});

// Whether `path` (which need not exist yet) is `folder` or lies below it,
// by name or because it or a folder above it is `folder` under another
// name. Relative paths are taken from the working folder.
bool LiesInFolder(const std::string& path, const std::string& folder);

// The entries a kept patch holds on to, by identity (device and inode, or
// volume and file index): its own entry first and, for a link, every link
// after it and what the last one leads to. Empty when it is not there.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;
std::vector<FileIdentity> KeptEntries(const std::string& path);
// The same from a LinkStatus of the path just taken (see LinkStatusesOf).
std::vector<FileIdentity> KeptEntries(const std::string& path, const platform::FileStatus& look);

// `path` made absolute against `base` and lexically normal: no "." or empty
// components, ".." taken back where it can be, no trailing separator.
std::string AbsoluteNormalPath(std::string_view path, std::string_view base);

// Whether `path` is `folder` or lies below it, comparing whole components.
// Both must be absolute and normal.
bool IsUnderFolder(std::string_view path, std::string_view folder);

}  // namespace pchdupes
