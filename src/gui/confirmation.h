// Questions the program asks before it does something the user may not
// mean, such as a run that lists every patch as a duplicate of every other.
#pragma once

#include <QString>

#include <functional>

namespace pchdupes {

// Asks the question; true when the user goes ahead.
bool AskToGoAhead(const QString& question);

// How a question reaches the user. The default is a message box over the
// active window with Yes and No, No the default; tests put their own in
// place. An empty function restores the default.
using QuestionSink = std::function<bool(const QString& question)>;
void SetQuestionSink(QuestionSink sink);

}  // namespace pchdupes
