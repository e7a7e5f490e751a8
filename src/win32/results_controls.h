// The Results window's controls: which there are, in the tab order, with
// their texts and styles; where each goes in a client area of any size; and
// which of them each tab shows. The ids are in control_ids.h.
#pragma once

#include <windows.h>

#include "result_tabs.h"

namespace pchdupes::win32 {

inline constexpr DWORD kResultsStyle = WS_OVERLAPPEDWINDOW;
// The client area at first, in pixels at 96 DPI.
inline constexpr SIZE kResultsClient = {960, 680};
// The smallest client area that still shows both rows of buttons side by
// side and a few rows of the list.
inline constexpr SIZE kResultsMinimumClient = {680, 440};

// The smallest outer size of `window` at `dpi`: what still shows the
// controls, but never more than the work area of its monitor holds, or the
// window could not be placed.
SIZE ResultsSmallestSize(HWND window, UINT dpi);

// Makes the controls of `window` in `font`; their places come with
// LayOutResultsControls.
void CreateResultsControls(HWND window, HINSTANCE instance, UINT dpi, HFONT font);

// Places the controls for the client area `window` has now. The buttons
// are at least as wide as their texts in `font`.
void LayOutResultsControls(HWND window, UINT dpi, HFONT font);

// Shows the controls of `tab` and hides those of the others; Mark by rule
// shows where `rulesOffered`.
void ShowControlsOfTab(HWND window, app::ResultTab tab, bool rulesOffered);

}  // namespace pchdupes::win32
