#include "failure_handler.h"

#include <QApplication>
#include <QMessageBox>

#include "errors.h"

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
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const EAbort&) {
    // The silent abort: a stop request or a rejected patch.
    return {};
  } catch (const std::exception& e) {
    // The core's messages are UTF-8 text and paths.
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("An unexpected failure ended the operation.");
  }
}

void HandleFailure(std::exception_ptr failure) noexcept {
  const QString message = FailureText(failure);
  if (!message.isEmpty()) ShowFailureMessage(message);
}

}  // namespace pchdupes
