// "Mark by rule ...": a small dialog for the keep rules (each one a
// tie-break, in the order shown; list order decides last), the protected
// folders whose patches all stay, the folders only below which patches may
// be marked, and whether groups with none of the compared sections are
// marked too.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "move_workflow.h"

namespace pchdupes::win32 {

using MarkRulesChoice = app::MarkRules;

// What the user chose, starting from `current`; nothing when cancelled.
// `instance` holds the dialog's template; the dialog stands over `owner`.
std::optional<MarkRulesChoice> AskMarkRules(HINSTANCE instance, HWND owner, const MarkRulesChoice& current);

}  // namespace pchdupes::win32
