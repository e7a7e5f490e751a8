// What the Win32 windows share: UTF-8 and UTF-16, pixels at 96 DPI scaled to
// a monitor's, the dialog font, the texts of controls, their window classes,
// and questions placed over the window they belong to.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_windows.h"

namespace pchdupes::win32 {

// The texts of controls are converted as the platform unit converts paths.
using platform::windows::Utf8;
using platform::windows::Wide;

// `pixels` at 96 DPI on a monitor of `dpi`.
inline int Scale(int pixels, UINT dpi) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); }

// The DPI of the monitor a window is on (96 where the system does not tell).
UINT DpiOf(HWND window);

// "MS Sans Serif" at `points` on a monitor of `dpi`, or the system's dialog
// font at that size where the face is missing. The caller deletes it.
HFONT CreateDialogFont(int points, UINT dpi);

std::wstring WindowText(HWND window);

// The width in pixels of a control's text in `font`.
int TextWidth(HWND control, HFONT font);

// A control of a small window laid out at fixed places: its class, text,
// style and place in client pixels at 96 DPI.
struct ControlSpec {
  int id;
  const wchar_t* windowClass;
  const wchar_t* text;
  DWORD style;
  int left, top, width, height;
};
// The extended style a control is made with: a one-line edit gets the sunken
// edge of the system's edits (a dialog template would give it that edge), as
// a flat field cannot be told from the face around it.
DWORD ExtendedStyleOf(const wchar_t* windowClass, DWORD style);

// Makes the controls in order (the tab order), placed for `dpi` in `font`.
void CreateControls(HWND window, HINSTANCE instance, const std::vector<ControlSpec>& controls, UINT dpi, HFONT font);

// Moves `window` so that it stands centred over `owner`, inside the work
// area of the owner's monitor: a question belongs over the window it asks
// about, not in a corner of the screen.
void CenterOver(HWND window, HWND owner);

// MessageBoxW owned by `owner` and centred over it (the system's own box
// opens in the middle of the screen).
int MessageBoxOver(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type);

// Gives a label a tooltip with its whole text: the label ends in an
// ellipsis where the text does not fit, and the tooltip shows the rest.
void AddWholeTextTip(HWND label);
// Gives a control a tooltip of its own text.
void AddTip(HWND control, const std::wstring& text);
// Sets a label's text and, where it has one, its tooltip's.
void SetLabelText(HWND label, const std::wstring& text);

// Registers a window class: the button face behind its windows, the arrow
// cursor over them, and `icon`, where given, in their caption and on the
// task bar.
bool RegisterWindowClass(HINSTANCE instance, const wchar_t* className, WNDPROC procedure, HICON icon = nullptr);

// A window's client area of `width` x `height` at 96 DPI, for `style`.
SIZE OuterSize(int width, int height, DWORD style, UINT dpi);

}  // namespace pchdupes::win32
