#include "bevel_panel.h"

#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

namespace pchdupes {

TBevelPanel::TBevelPanel(QWidget* parent) : QFrame(parent) {}

void TBevelPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  // On a black window the palette's own shades would vanish, so the bevels
  // take fixed greys that show on any background.
  QPalette bevel = palette();
  bevel.setColor(QPalette::Light, QColor(160, 160, 160));
  bevel.setColor(QPalette::Dark, QColor(64, 64, 64));
  const QRect outer = rect();
  qDrawShadeRect(&painter, outer, bevel, /*sunken=*/true, 1);
  qDrawShadeRect(&painter, outer.adjusted(1, 1, -1, -1), bevel, /*sunken=*/false, 1);
}

}  // namespace pchdupes
