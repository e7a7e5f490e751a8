/*
 * Rethrows a stored exception to pick its message: nothing for EAbort, what() for standard
 * exceptions, and a fixed sentence for anything else.
 */
#include "failure_text.h"

#include "base/errors.h"

namespace pchdupes::app {

std::string FailureText(std::exception_ptr failure) noexcept {
  if (!failure) return {};
  try {
    // The outer try catches a throw while what() is copied into the string, which keeps the
    // function noexcept.
    try {
      std::rethrow_exception(failure);
    } catch (const EAbort&) {
      return {};
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "An unexpected failure ended the operation.";
    }
  } catch (...) {
    // Not even the message could be copied.
    return "An unexpected failure ended the operation.";
  }
}

}  // namespace pchdupes::app
