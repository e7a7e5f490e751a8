#include "failure_handler.h"

#include <QApplication>
#include <QMessageBox>

#include "failure_text.h"

namespace pchdupes {

namespace {

FailureMessageSink& Sink() {
  static FailureMessageSink sink;
  return sink;
}

void ShowMessageBox(const QString& message) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
}

}  // namespace

void SetFailureMessageSink(FailureMessageSink sink) { Sink() = std::move(sink); }

void ShowFailureMessage(const QString& message) noexcept {
  try {
    if (Sink()) {
      Sink()(message);
    } else {
      ShowMessageBox(message);
    }
  } catch (...) {
    // Nothing is left to tell the user with; the program goes on.
  }
}

QString FailureText(std::exception_ptr failure) noexcept {
  // The core's messages are UTF-8 text and paths.
  return QString::fromStdString(app::FailureText(failure));
}

void HandleFailure(std::exception_ptr failure) noexcept {
  const QString message = FailureText(failure);
  if (!message.isEmpty()) ShowFailureMessage(message);
}

}  // namespace pchdupes
