/*
 * Resets both list boxes, then adds each failure reason's Message and each unreadable folder in
 * the result's order. Every line is made printable by VisibleText before it is widened.
 */
#include "errors_tab.h"

#include <string>

#include "report/visible_text.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

void AddLine(HWND box, const std::string& line) {
  ::SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(VisibleText(line)).c_str()));
}

}  // namespace

void ShowFailures(HWND errors, HWND unreadable, const app::SearchResult& result) {
  ::SendMessageW(errors, LB_RESETCONTENT, 0, 0);
  for (const TFailure& reason : result.errorReasons) AddLine(errors, reason.Message());
  ::SendMessageW(unreadable, LB_RESETCONTENT, 0, 0);
  for (const std::string& folder : result.unreadableFolders) AddLine(unreadable, folder);
}

}  // namespace pchdupes::win32
