// The program's one place for failures that leave an event handler. Every
// handler catches at its own edge (GuardHandler) and passes the failure
// here, so that no exception crosses Qt's frames: the silent abort is
// dropped, anything else is shown in a message box and the program goes on.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace pchdupes {

// Drops EAbort; shows the message of any other failure.
void HandleFailure(std::exception_ptr failure) noexcept;

// The message HandleFailure would show; empty for none or for EAbort.
QString FailureText(std::exception_ptr failure) noexcept;

// How a failure message reaches the user. The default is a message box over
// the active window; tests put their own in place. An empty function
// restores the default.
using FailureMessageSink = std::function<void(const QString& message)>;
void SetFailureMessageSink(FailureMessageSink sink);

// Shows a failure message through the current sink.
void ShowFailureMessage(const QString& message) noexcept;

// Runs an event handler's body and hands whatever it throws to HandleFailure.
template <class Body>
void GuardHandler(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    HandleFailure(std::current_exception());
  }
}

}  // namespace pchdupes
