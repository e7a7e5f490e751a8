// Which patches of each duplicate group stay and which are moved away.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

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

struct TPlanMember {
  std::string path;
  bool keep = false;
  bool inProtectedFolder = false;  // kept, and never touched
  platform::FileStatus status;     // the entry as it was when planned
  std::int64_t modifiedNs = 0;     // of what it leads to, for the rules
};

struct TPlanGroup {
  std::vector<TPlanMember> members;  // in list order
};

struct TResolvePlan {
  std::vector<TPlanGroup> groups;

  std::size_t KeepCount() const;
  std::size_t MoveCount() const;
  std::uint64_t MoveBytes() const;
};

// A plan for groups given as their members' paths in list order. Every
// member under a protected folder is kept; a group with none there keeps the
// one member the rules choose (members that are not there are never chosen
// while another is). Every other member is to be moved, so each group keeps
// at least one.
TResolvePlan MakeResolvePlan(const std::vector<std::vector<std::string>>& groups, std::span<const KeepRule> rules,
                             const std::vector<std::string>& protectedFolders);

// Applies the rules and the protected folders to a plan's groups again,
// keeping the paths and what was seen of them. Relative folders are taken
// from the working folder.
void MarkByRules(TResolvePlan& plan, std::span<const KeepRule> rules, const std::vector<std::string>& protectedFolders);

// `path` made absolute against `base` and lexically normal: no "." or empty
// components, ".." taken back where it can be, no trailing separator.
std::string AbsoluteNormalPath(std::string_view path, std::string_view base);

// Whether `path` is `folder` or lies below it, comparing whole components.
// Both must be absolute and normal.
bool IsUnderFolder(std::string_view path, std::string_view folder);

}  // namespace pchdupes
