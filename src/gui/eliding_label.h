// A one-line label that ends in an ellipsis where its text does not fit,
// instead of cutting it off without a mark. Its text() stays the whole
// text; whoever sets it gives the label a tooltip with it where the end
// may be cut.
#pragma once

#include <QLabel>

namespace pchdupes {

class ElidingLabel : public QLabel {
  Q_OBJECT

public:
  explicit ElidingLabel(QWidget* parent = nullptr);

  // What the label shows at its present width: text(), or its start with
  // an ellipsis.
  QString ShownText() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QRect TextRoom() const;
};

}  // namespace pchdupes
