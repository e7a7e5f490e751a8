// What the move workflow asks and tells in boxes over the Results window:
// whether to move the marked patches (all, or only those the filter shows),
// whether to go ahead, and which patches were left where they were.
#pragma once

#include <windows.h>

#include <string>

#include "move_workflow.h"

namespace pchdupes::win32 {

// A task dialog with a button per answer; a plain question where the
// system has no task dialog.
app::MoveAnswer AskToMove(HINSTANCE instance, HWND owner, const app::MoveQuestionText& asked);
// OK or Cancel, Cancel the default.
bool AskToGoAhead(HWND owner, const std::string& caption, const std::string& question);
void ShowMoveProblems(HWND owner, const app::ActionEnd& end);

}  // namespace pchdupes::win32
