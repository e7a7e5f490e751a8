// "Mark by rule ...": a small dialog for the keep rules (each one a
// tie-break, in the order shown; list order decides last), the protected
// folders whose patches all stay, and whether groups with none of the
// compared sections are marked too.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "resolve/resolve_plan.h"

namespace pchdupes::win32 {

struct MarkRulesChoice {
  std::vector<KeepRule> rules{KeepRule::First};
  std::vector<std::string> protectedFolders;
  bool includeAllComparedMissing = false;
};

// What the user chose, starting from `current`; nothing when cancelled.
// `instance` holds the dialog's template; the dialog stands over `owner`.
std::optional<MarkRulesChoice> AskMarkRules(HINSTANCE instance, HWND owner, const MarkRulesChoice& current);

}  // namespace pchdupes::win32
