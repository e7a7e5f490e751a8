// What a window tells the user about a failure that ended an action.
#pragma once

#include <exception>
#include <string>

namespace pchdupes::app {

// The message of a failure (UTF-8); empty for none and for the silent abort
// (EAbort: a stop request or a rejected patch), which is never shown.
std::string FailureText(std::exception_ptr failure) noexcept;

}  // namespace pchdupes::app
