// The box a Qt window shows when an action on files left some patches where
// they were: not modal, so that the list stays at hand while the user looks
// at the files; the reasons are its details.
#pragma once

#include <QString>

#include "action_end.h"

class QWidget;

namespace pchdupes::results {

void ShowActionEnd(QWidget* parent, const app::ActionEnd& end, const QString& objectName);

}  // namespace pchdupes::results
