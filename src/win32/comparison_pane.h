// The Results window's comparison pane: a read-only text box in a fixed
// pitch, where the comparison of the selected patch with the one its group
// keeps is shown as the app writes it.
#pragma once

#include <windows.h>

#include <string>

namespace pchdupes::win32 {

class ComparisonPane {
public:
  ComparisonPane() = default;
  ~ComparisonPane();
  ComparisonPane(const ComparisonPane&) = delete;
  ComparisonPane& operator=(const ComparisonPane&) = delete;

  // Takes the edit control `edit` and gives it its font for `dpi`.
  void Attach(HWND edit, UINT dpi);
  HWND Control() const { return edit_; }
  // The font again for another DPI.
  void SetDpi(UINT dpi);

  // Shows `text` (lines ending in "\n"), or empties the pane.
  void Show(const std::string& text);
  void Clear();

private:
  HWND edit_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace pchdupes::win32
