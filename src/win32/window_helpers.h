// What the Win32 windows share: UTF-8 and UTF-16, pixels at 96 DPI scaled to
// a monitor's, the dialog font, and the texts of controls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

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

}  // namespace pchdupes::win32
