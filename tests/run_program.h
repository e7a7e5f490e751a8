// Running the built pchdupes command as a child process, for the tests.
#pragma once

#include <string>
#include <vector>

namespace pchdupes::testing {

struct ProgramOutcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs pchdupes with the arguments and waits for it to end.
ProgramOutcome RunPchdupes(const std::vector<std::string>& args);

}  // namespace pchdupes::testing
