// Where a window opens so that all of it is on the screen whatever the
// scale factor: the one rule the Qt and Win32 windows both bind.
#pragma once

namespace pchdupes::app {

// A rectangle on the screen, in pixels.
struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The outer rectangle `window` moved into `area` (a monitor's work area).
// A window that fits keeps its place, so that the place the program or the
// window system gives it still holds. One that does not is moved in, and
// shrunk only where it is larger than the area, never below `minWidth` x
// `minHeight` (what its controls need): what still does not fit then starts
// at the area's top-left, where the caption and the first controls are.
ScreenRect FitIntoArea(const ScreenRect& window, int minWidth, int minHeight, const ScreenRect& area);

}  // namespace pchdupes::app
