// A panel framed by two one-pixel bevels: a lowered outer one around a
// raised inner one, drawn in the panel's own palette.
#pragma once

#include <QFrame>

namespace pchdupes {

class TBevelPanel : public QFrame {
  Q_OBJECT

public:
  explicit TBevelPanel(QWidget* parent = nullptr);

  // The width the two bevels take from each edge.
  static constexpr int kBevelWidth = 2;

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pchdupes
