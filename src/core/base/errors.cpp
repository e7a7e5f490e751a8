/*
 * Words failures from TFailure's fields; each exception keeps those facts and its sentence, made
 * once at construction.
 */
#include "base/errors.h"

#include <utility>

namespace pchdupes {

std::string TFailure::Message() const {
  // Example: {"Cannot read", "/a/b.pch", ""} gives "Cannot read /a/b.pch.".
  if (reason.empty()) return action + " " + path + ".";
  return action + " " + path + ": " + reason;
}

std::string TFailure::WithoutPath() const { return reason.empty() ? action : action + ": " + reason; }

// facts_ is declared before message_, so it is filled first and Message() reads the moved-in
// values.
ERejected::ERejected(std::string path, std::string reason)
    : facts_{"Rejected", std::move(path), std::move(reason)}, message_(facts_.Message()) {}

EInOutError::EInOutError(std::string action, std::string path, std::string reason)
    : EInOutError(TFailure{std::move(action), std::move(path), std::move(reason)}) {}

EInOutError::EInOutError(TFailure facts) : std::runtime_error(facts.Message()), facts_(std::move(facts)) {}

EInOutError::EInOutError(TFailure facts, const std::string& message)
    : std::runtime_error(message), facts_(std::move(facts)) {}

// The facts keep the usual shape; only the sentence starts with the path.
EInOutError EInOutError::MovedAndReplaced(const std::string& fromPath, const std::string& toPath) {
  return EInOutError(
      TFailure{"Cannot move", fromPath, "it changed while it was moved, and its place has been taken since: it is at " + toPath},
      fromPath + " changed while it was moved, and its place has been taken since: it is at " + toPath);
}

}  // namespace pchdupes
