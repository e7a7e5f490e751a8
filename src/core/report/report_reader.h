// Reading back a JSON report, for acting on what it found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "read/section_set.h"

namespace pchdupes {

// A group of similar patches as the report gives it, every list one entry
// per member.
struct TReadSimilarGroup {
  std::vector<std::string> members;  // absolute paths
  std::vector<std::uint32_t> lines;  // distance to the group's kept patch
  // DigestText of each member's bytes as the search read them.
  std::vector<std::string> digests;
  std::vector<bool> links;            // whether each was a link
  std::vector<std::int32_t> copyOf;   // the member it is a copy of, or -1
  std::size_t kept = 0;               // the member the search would keep
};

struct TReadReport {
  int version = 0;        // of the report's format
  std::string directory;  // the working folder of the search
  std::string root;       // absolute
  TSectionSet sections;
  std::vector<std::string> sectionWords;
  bool fast = false;
  std::vector<std::vector<std::string>> groups;  // absolute paths, in list order
  // Whether each member was a link when the report was written, as
  // groups; a group's list is empty when the report does not say.
  std::vector<std::vector<bool>> links;
  // The digest of each member's bytes as the search read them, as groups;
  // a group's list is empty when the report does not say.
  std::vector<std::vector<std::string>> digests;
  // The limit of a similar search, 0 when none was asked for; its share
  // of lines in percent, 0 when the report does not say.
  std::size_t similarLines = 0;
  std::size_t similarShare = 0;
  // Empty when there was no similar search, or when the report's groups
  // of similar patches cannot be acted on (see similarProblem).
  std::vector<TReadSimilarGroup> similarGroups;
  // Why the report's similar groups cannot be acted on (no similar search,
  // or a format that does not say what the search read); empty when they can.
  std::string similarProblem;
};

// The formats of report this version reads: 2 (no digests, no similar
// groups to act on) and 3.
inline constexpr int kOldestReadReportVersion = 2;
inline constexpr int kNewestReadReportVersion = 3;

// A report that cannot be used: unreadable, malformed, of another version,
// or without its sections. The message says which, and why.
class EBadReport : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Reads the report at `path` ("-": the standard input). Paths in it that are relative are taken from
// the search's working folder, as the report records it.
TReadReport ReadReport(const std::string& path);

}  // namespace pchdupes
