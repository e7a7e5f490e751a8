/*
 * Polls the active modal widget every 10 ms; the first one with the given object name is handed to
 * the callback, once.
 */
#include "next_dialog.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace pchdupes::testing {

void OnNextDialog(const QString& name, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, name, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != name) return;
    // Stopped before act runs, because act may spin an event loop of its own that would fire the
    // timer again.
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

}  // namespace pchdupes::testing
