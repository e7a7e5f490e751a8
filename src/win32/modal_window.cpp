/*
 * Creates a captioned popup over its owner, offset 40 by 60 pixels at the owner's scale and sized
 * so its client area fits the 96-DPI size given. It makes the dialog font, places controls in it
 * and runs it modally until the shared done flag is set. ModalWindowMessage supplies the defaults
 * a procedure falls back on, and the window and font are destroyed with the object.
 */
#include "modal_window.h"

namespace pchdupes::win32 {

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

}  // namespace

LRESULT ModalWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& done) {
  switch (message) {
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_CTLCOLORSTATIC:
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE:
      // Closing only sets done; the window is destroyed by the destructor, after Run returns.
      done = true;
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

ModalWindow::ModalWindow(HINSTANCE instance, HWND owner, const wchar_t* className, const wchar_t* caption,
                         SIZE client, void* object)
    : instance_(instance), owner_(owner), dpi_(DpiOf(owner)) {
  const SIZE outer = OuterSize(client.cx, client.cy, kStyle, dpi_);
  RECT ownerPlace{};
  ::GetWindowRect(owner, &ownerPlace);
  window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, className, caption, kStyle,
                              ownerPlace.left + Scale(40, dpi_), ownerPlace.top + Scale(60, dpi_), outer.cx, outer.cy,
                              owner, nullptr, instance, object);
  if (window_ != nullptr) font_ = CreateDialogFont(8, dpi_);
}

ModalWindow::~ModalWindow() {
  if (window_ != nullptr) ::DestroyWindow(window_);
  if (font_ != nullptr) ::DeleteObject(font_);
}

void ModalWindow::AddControls(const std::vector<ControlSpec>& controls) {
  CreateControls(window_, instance_, controls, dpi_, font_);
}

void ModalWindow::Run(const bool& done) { RunModal(window_, owner_, done); }

}  // namespace pchdupes::win32
