// Sizes as the window writes them, the way the command line does: bytes
// below 1 KiB, then KiB, MiB, GiB or TiB with one decimal.
#pragma once

#include <QString>
#include <QtGlobal>

namespace pchdupes::results {

QString SizeText(quint64 bytes);

}  // namespace pchdupes::results
