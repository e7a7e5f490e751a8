// Answering the window's modal dialogs from a test: a dialog's exec() runs
// its own event loop, so the answer has to come from a timer inside it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace pchdupes::testing {

// Runs `act` on the next modal dialog of the given object name that opens.
void OnNextDialog(const QString& name, std::function<void(QWidget*)> act);

}  // namespace pchdupes::testing
