/*
 * Wraps the shared byte-count formatter so the window gets its text as a QString.
 */
#include "size_text.h"

#include "results_model.h"

namespace pchdupes::results {

QString SizeText(quint64 bytes) { return QString::fromStdString(app::SizeText(bytes)); }

}  // namespace pchdupes::results
