// The run's progress bar. A plain QProgressBar draws no text while it only
// shows activity (range 0 to 0); this one keeps showing its format text
// then, so the walk can tell how many patches and errors it found so far.
#pragma once

#include <QProgressBar>

namespace pchdupes {

class RunProgressBar : public QProgressBar {
  Q_OBJECT

public:
  explicit RunProgressBar(QWidget* parent = nullptr);

  QString text() const override;
};

}  // namespace pchdupes
