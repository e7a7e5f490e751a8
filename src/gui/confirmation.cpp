/*
 * Routes yes/no questions through a replaceable sink held in a function-local static, and uses a
 * Yes/No message box, No preselected, while the sink is empty.
 */
#include "confirmation.h"

#include <QApplication>
#include <QMessageBox>

namespace pchdupes {

namespace {

QuestionSink& Sink() {
  static QuestionSink sink;
  return sink;
}

}  // namespace

void SetQuestionSink(QuestionSink sink) { Sink() = std::move(sink); }

bool AskToGoAhead(const QString& question) {
  if (Sink()) return Sink()(question);
  return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationName(), question,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace pchdupes
