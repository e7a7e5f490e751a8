/*
 * Wraps a read-only edit control with a fixed-pitch font that the pane owns and deletes. Attach
 * must come first: Show and SetDpi use the control without checking it, while Clear does nothing
 * before Attach. Text is shown with each '\n' widened to "\r\n".
 */
#include "comparison_pane.h"

#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

// The comparison's font: columns of section names line up only in a fixed
// pitch.
HFONT CreateComparisonFont(UINT dpi) {
  LOGFONTW fixed{};
  // Nine points at `dpi`: -MulDiv(9, 96, 72) = -12 pixels at 96 DPI, and -18 at 144; the negative
  // value asks for character height.
  fixed.lfHeight = -::MulDiv(9, static_cast<int>(dpi), 72);
  fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  ::lstrcpynW(fixed.lfFaceName, L"Courier New", LF_FACESIZE);
  return ::CreateFontIndirectW(&fixed);
}

// An edit control breaks lines only at "\r\n".
std::wstring WithLineBreaks(const std::string& text) {
  std::wstring wide;
  for (wchar_t c : Wide(text)) {
    if (c == L'\n') wide += L'\r';
    wide += c;
  }
  return wide;
}

}  // namespace

ComparisonPane::~ComparisonPane() {
  if (font_ != nullptr) ::DeleteObject(font_);
}

void ComparisonPane::Attach(HWND edit, UINT dpi) {
  edit_ = edit;
  font_ = CreateComparisonFont(dpi);
  ::SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

void ComparisonPane::SetDpi(UINT dpi) {
  HFONT font = CreateComparisonFont(dpi);
  ::SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The old font is deleted only after the control holds the new one, so the control never draws
  // with a deleted font.
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;
}

void ComparisonPane::Show(const std::string& text) {
  ::SetWindowTextW(edit_, WithLineBreaks(text).c_str());
  ::RedrawWindow(edit_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void ComparisonPane::Clear() {
  if (edit_ != nullptr) ::SetWindowTextW(edit_, L"");
}

}  // namespace pchdupes::win32
