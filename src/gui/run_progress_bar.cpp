/*
 * A progress bar whose text in the busy range, zero to zero, is its raw format string.
 */
#include "run_progress_bar.h"

namespace pchdupes {

RunProgressBar::RunProgressBar(QWidget* parent) : QProgressBar(parent) {}

QString RunProgressBar::text() const {
  if (minimum() == 0 && maximum() == 0) return format();
  return QProgressBar::text();
}

}  // namespace pchdupes
