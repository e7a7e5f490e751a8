// Reading back a JSON report, for acting on what it found.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "read/section_set.h"

namespace pchdupes {

struct TReadReport {
  std::string directory;  // the working folder of the search
  std::string root;       // absolute
  TSectionSet sections;
  std::vector<std::string> sectionWords;
  bool fast = false;
  std::vector<std::vector<std::string>> groups;  // absolute paths, in list order
  // Whether each member was a link when the report was written, as
  // groups; a group's list is empty when the report does not say.
  std::vector<std::vector<bool>> links;
};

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
