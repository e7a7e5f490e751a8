// The Results window's Errors tab: the files of a run that failed to load,
// each with its reason, and the folders it could not read.
#pragma once

#include <windows.h>

#include "search_result.h"

namespace pchdupes::win32 {

// Fills the list boxes `errors` and `unreadable` with what `result` says
// failed, in its order; names are shown escaped (VisibleText).
void ShowFailures(HWND errors, HWND unreadable, const app::SearchResult& result);

}  // namespace pchdupes::win32
