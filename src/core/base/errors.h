// What the library throws. A catcher tells the kinds apart by their types
// and reads a failure's facts from its fields, never from its sentence.
#pragma once

#include <stdexcept>
#include <string>

namespace pchdupes {

// The facts of one failure: what was being done, on which path, and why
// ("Cannot read", "/a/b.pch", "Permission denied"). Its sentences are made
// here alone, so every report, window and test words a failure alike.
struct TFailure {
  std::string action;
  std::string path;
  std::string reason;  // the system's reason, or why a patch is refused; may be empty

  // "ACTION PATH: REASON", or "ACTION PATH." when there is no reason.
  std::string Message() const;
  // The same without the path, for a list that shows the path beside it:
  // "ACTION: REASON", or ACTION alone.
  std::string WithoutPath() const;
};

// The silent abort: a stop request or a rejected patch (ERejected). Callers
// that only need to know that nothing came of it drop it without a message;
// everything else that is thrown carries one.
class EAbort : public std::exception {
public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// Why a file that reads fine is not taken as a patch.
inline constexpr const char* kInfoHeaderReason = "its header's first line begins with \"Info\"";

// A file that is not taken as a patch: "Rejected PATH: REASON".
class ERejected : public EAbort {
public:
  ERejected(std::string path, std::string reason);
  const TFailure& Facts() const noexcept { return facts_; }
  const char* what() const noexcept override { return message_.c_str(); }

private:
  TFailure facts_;
  std::string message_;
};

// A file or folder that could not be read or written.
class EInOutError : public std::runtime_error {
public:
  // "ACTION PATH: REASON" (see TFailure).
  EInOutError(std::string action, std::string path, std::string reason);
  // A move that went wrong after the entry had left `fromPath`: it is at
  // `toPath`, and its old place has been taken meanwhile.
  static EInOutError MovedAndReplaced(const std::string& fromPath, const std::string& toPath);

  const TFailure& Facts() const noexcept { return facts_; }

protected:
  // For a failure whose sentence has a shape of its own.
  EInOutError(TFailure facts, const std::string& message);

private:
  explicit EInOutError(TFailure facts);
  TFailure facts_;
};

}  // namespace pchdupes
