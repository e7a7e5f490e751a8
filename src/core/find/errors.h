// The two kinds of failure the search raises.
#pragma once

#include <stdexcept>
#include <string>

namespace pchdupes {

// The silent abort: a rejected patch or a stop request. Callers drop it
// without a message; everything else that is thrown carries one.
class EAbort : public std::exception {
public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// A file or folder that could not be read or written. The message names the
// path and gives the system's reason.
class EInOutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace pchdupes
