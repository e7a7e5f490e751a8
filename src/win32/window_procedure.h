// What the windows' procedures share: the object a window belongs to, kept
// in the window's user data, and the one place where a failure that leaves
// a message's handler ends.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "failure_text.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

// The object given to CreateWindowExW as its last argument, taken into the
// window's user data on WM_NCCREATE; null for the few messages that come
// before it. With `handle`, the object's member for its window is set then
// too, so that the handlers of the first messages find the window in it.
template <typename Object>
Object* WindowObject(HWND window, UINT message, LPARAM lParam, HWND Object::*handle = nullptr) {
  if (message != WM_NCCREATE) return reinterpret_cast<Object*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  auto* object = static_cast<Object*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
  if (handle != nullptr) object->*handle = window;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  return object;
}

// What `handler` returns for a message. An exception must not unwind into
// the system's code that called the procedure: one that leaves the handler
// is shown over `window` under `caption` (the silent abort is dropped), the
// message counts as handled, and the program goes on.
template <typename Handler>
LRESULT HandleShowingFailure(HWND window, const wchar_t* caption, Handler&& handler) {
  try {
    return handler();
  } catch (...) {
    const std::string text = app::FailureText(std::current_exception());
    if (!text.empty()) MessageBoxOver(window, Wide(text), caption, MB_OK | MB_ICONERROR);
    return 0;
  }
}

}  // namespace pchdupes::win32
