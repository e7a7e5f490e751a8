// What the small modal windows that ask for something share: the messages
// they all answer alike, and their life from being made over the owner to
// being destroyed once answered.
#pragma once

#include <windows.h>

#include <vector>

#include "window_helpers.h"

namespace pchdupes::win32 {

// What a small modal window's procedure does with the messages it leaves:
// Enter presses OK, labels stand on the button face, closing the window
// cancels (`done` is set), and the rest goes to the system.
LRESULT ModalWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& done);

// A small modal window with a client area of `client` at 96 DPI, a little
// below and right of its owner's top left corner and scaled to the owner's
// monitor; `object` is the one its procedure finds in its user data. It is
// destroyed, with its font, when this goes.
class ModalWindow {
public:
  ModalWindow(HINSTANCE instance, HWND owner, const wchar_t* className, const wchar_t* caption, SIZE client,
              void* object);
  ~ModalWindow();
  ModalWindow(const ModalWindow&) = delete;
  ModalWindow& operator=(const ModalWindow&) = delete;

  // Whether the window was made.
  explicit operator bool() const { return window_ != nullptr; }
  HWND Window() const { return window_; }
  // The controls in order (the tab order), placed for the owner's monitor
  // in the dialog font.
  void AddControls(const std::vector<ControlSpec>& controls);
  // Shows the window and runs it until `done` holds, the owner disabled
  // meanwhile.
  void Run(const bool& done);

private:
  HINSTANCE instance_;
  HWND owner_;
  UINT dpi_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace pchdupes::win32
