// Running the pchdupes binary as a child process, and trees that the usual
// helpers cannot remove.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace pchdupes::testing {

struct ChildResult {
  bool timedOut = false;
  int exitCode = -1;  // the exit status, or -1 when the child was killed by a signal
  int signal = 0;     // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// Runs pchdupes with `arguments`, no standard input, and kills it when it
// has not ended after `timeout` (which counts as a failure for the callers).
// When `interruptWhen` is given, it is asked every millisecond while the
// child runs, and the child gets one SIGINT the first time it says yes; not
// on Windows, where a child without a console of its own cannot be sent
// Ctrl-C (RunPchdupes throws std::logic_error).
ChildResult RunPchdupes(const std::vector<std::string>& arguments,
                        std::chrono::seconds timeout = std::chrono::seconds(120),
                        const std::function<bool()>& interruptWhen = nullptr);

// A description of how a child ended, for failure messages.
std::string Describe(const ChildResult& result);

// Removes a tree of any depth, working relative to open folders so that
// paths longer than the system allows are no obstacle.
void RemoveDeepTree(const std::string& path);

}  // namespace pchdupes::testing
