#include "window_fit.h"

#include <algorithm>

namespace pchdupes::app {

namespace {

// One axis: the window's start and length within the area's.
void FitAxis(int& start, int& length, int minLength, int areaStart, int areaLength) {
  length = std::min(length, std::max(areaLength, minLength));
  start = std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

}  // namespace

ScreenRect FitIntoArea(const ScreenRect& window, int minWidth, int minHeight, const ScreenRect& area) {
  ScreenRect fitted = window;
  FitAxis(fitted.left, fitted.width, minWidth, area.left, area.width);
  FitAxis(fitted.top, fitted.height, minHeight, area.top, area.height);
  return fitted;
}

}  // namespace pchdupes::app
