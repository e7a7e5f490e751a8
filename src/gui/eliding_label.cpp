/*
 * Draws a one-line label that elides on the right. ShownText measures the text against the
 * contents rect less the margin. paintEvent leaves text that fits to QLabel, and otherwise draws
 * the frame, then the elided text, through the style.
 */
#include "eliding_label.h"

#include <QPainter>
#include <QStyle>

namespace pchdupes {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
  // Plain text, so the width that elidedText measures is the text as shown.
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

QRect ElidingLabel::TextRoom() const {
  const int m = margin();
  return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidingLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, TextRoom().width());
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  // A text that fits is painted by QLabel, selection and all.
  if (shown == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextRoom(), static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                        palette(), isEnabled(), shown, foregroundRole());
}

}  // namespace pchdupes
