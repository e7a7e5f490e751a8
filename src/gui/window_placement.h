// Where a window of ours opens: within the screen's available area, so that
// no button is off the screen whatever the scale factor.
#pragma once

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "window_fit.h"

namespace pchdupes {

namespace detail {

// Fits the window again each time it is shown, when its screen and the
// frame the window system gives it are known.
class RefitOnShow : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace detail

// Shrinks `window` to the available area of its screen (never below its
// minimum size) and moves it so that as much of it as can be is inside;
// then does so again whenever it is shown. Header only, for the main window
// and the results window alike.
inline void FitIntoScreen(QWidget* window, bool refitOnShow = true) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QSize frame = window->frameGeometry().size() - window->geometry().size();
  // Before it is shown the frame is not known: leave room for a usual one.
  if (frame.isEmpty()) frame = frame.expandedTo(QSize(8, 40));
  const QPoint at = window->frameGeometry().topLeft();
  const QSize outer = window->size() + frame;
  const QSize smallest = window->minimumSize() + frame;
  const app::ScreenRect fitted =
      app::FitIntoArea({at.x(), at.y(), outer.width(), outer.height()}, smallest.width(), smallest.height(),
                       {area.left(), area.top(), area.width(), area.height()});
  window->resize(fitted.width - frame.width(), fitted.height - frame.height());
  // Moved only when it must be, so that the window system still places a
  // window that fits.
  if (fitted.left != at.x() || fitted.top != at.y()) window->move(fitted.left, fitted.top);
  constexpr const char* kRefits = "pchdupesRefitsOnShow";
  if (refitOnShow && !window->property(kRefits).toBool()) {
    window->setProperty(kRefits, true);
    window->installEventFilter(new detail::RefitOnShow(window));
  }
}

inline bool detail::RefitOnShow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) FitIntoScreen(static_cast<QWidget*>(watched), false);
  return false;
}

}  // namespace pchdupes
