/*
 * Builds and runs the About window: a borderless black popup with the logo painted on the left and
 * a caption label and a value label for each version entry. Register must make the window class
 * before Create builds the window and its labels hidden. ShowModal lays the box out for the
 * owner's DPI, centres it, disables the owner and runs its own message loop while open_ stays set.
 * Each way of closing only calls Close; the loop then hides the box so it can be shown again.
 */
#include "about_box.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <utility>

#include "control_ids.h"
#include "logo_image.h"
#include "window_helpers.h"
#include "window_procedure.h"

namespace pchdupes::win32 {

namespace {

// The logo's place is 329 by 338 units, inset 2 from the corner; like every layout number here, it
// goes through Scale with the DPI before use.
constexpr SIZE kClient = {687, 342};
constexpr RECT kLogo = {2, 2, 2 + 329, 2 + 338};
// Row k starts at 28 + 24k units and is 17 high, so row 11, the last, starts at 292 before
// scaling.
constexpr int kCaptionLeft = 344, kValueLeft = 424, kFirstTop = 28, kRowStep = 24, kRowHeight = 17;
constexpr COLORREF kLime = RGB(0, 255, 0);
constexpr COLORREF kOrange = RGB(255, 128, 0);
// These are the indexes of the web and mail entries; value labels with these indexes act as links.
constexpr int kWww = 10, kMail = 11;

constexpr const wchar_t* kCaptions[kVersionInfoCount] = {
    L"Company",       L"File Description", L"File version",    L"Internal name", L"Copyright", L"Trademarks",
    L"Original name", L"Product name",     L"Product version", L"Comments",      L"Www",       L"Mail",
};

}  // namespace

AboutBox::AboutBox(HINSTANCE instance, VersionInfoValues values) : instance_(instance), values_(std::move(values)) {}

AboutBox::~AboutBox() {
  if (window_ != nullptr) ::DestroyWindow(window_);
  if (logo_ != nullptr) ::DeleteObject(logo_);
  if (font_ != nullptr) ::DeleteObject(font_);
  if (black_ != nullptr) ::DeleteObject(black_);
}

bool AboutBox::Register(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = PCHDUPES_ABOUT_CLASS;
  return ::RegisterClassExW(&windowClass) != 0;
}

// A brush and a logo made before a failing window stay for the destructor to free.
bool AboutBox::Create() {
  black_ = ::CreateSolidBrush(RGB(0, 0, 0));
  logo_ = DecodeImageResource(instance_, IDR_LOGO_JPEG);
  // The object goes as creation data, which Procedure hands to WindowObject; the size stays
  // unscaled until ShowModal lays the box out.
  window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, PCHDUPES_ABOUT_CLASS, L"FormAbout", WS_POPUP, 0, 0, kClient.cx,
                              kClient.cy, nullptr, nullptr, instance_, this);
  if (window_ == nullptr) return false;
  // Labels start with zero size and are placed by Layout; caption k and value k share the index k
  // in their ids.
  for (int k = 0; k < kVersionInfoCount; ++k) {
    // SS_NOTIFY: a click on a label comes to the box.
    ::CreateWindowExW(0, L"STATIC", kCaptions[k], WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_NOPREFIX | SS_LEFTNOWORDWRAP, 0, 0, 0, 0, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ABOUT_CAPTION_BASE + k)), instance_, nullptr);
    ::CreateWindowExW(0, L"STATIC", values_[static_cast<std::size_t>(k)].c_str(),
                      WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0, 0, 0, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ABOUT_VALUE_BASE + k)), instance_, nullptr);
  }
  return true;
}

// Places and sets the fonts of every row first, and only then frees the font the labels held
// before.
void AboutBox::Layout(UINT dpi) {
  dpi_ = dpi;
  HFONT font = CreateDialogFont(8, dpi);
  // The captions size to their text; where the font is wider than the one
  // the places were made for, the values move right rather than the
  // captions wrap.
  int captionWidth = 0;
  for (int k = 0; k < kVersionInfoCount; ++k)
    captionWidth = std::max(captionWidth, TextWidth(::GetDlgItem(window_, IDC_ABOUT_CAPTION_BASE + k), font));
  // E.g. where Scale leaves 344, 424 and 6 unchanged, a widest caption of 90 pixels gives 344 + 90
  // + 6 = 440, which is past 424, so the values start at 440.
  const int valueLeft = std::max(Scale(kValueLeft, dpi), Scale(kCaptionLeft, dpi) + captionWidth + Scale(6, dpi));
  const int clientWidth = Scale(kClient.cx, dpi);
  // Values fill to 8 units from the right edge; SS_ENDELLIPSIS shortens a longer text with an
  // ellipsis.
  for (int k = 0; k < kVersionInfoCount; ++k) {
    const int top = Scale(kFirstTop + kRowStep * k, dpi);
    HWND caption = ::GetDlgItem(window_, IDC_ABOUT_CAPTION_BASE + k);
    HWND value = ::GetDlgItem(window_, IDC_ABOUT_VALUE_BASE + k);
    ::SetWindowPos(caption, nullptr, Scale(kCaptionLeft, dpi), top, captionWidth + 2, Scale(kRowHeight, dpi),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(value, nullptr, valueLeft, top, clientWidth - valueLeft - Scale(8, dpi), Scale(kRowHeight, dpi),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SendMessageW(value, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;
}

void AboutBox::ShowModal(HWND owner) {
  // Nothing happens without a window or while the box is already open, so no second loop starts
  // inside the first.
  if (window_ == nullptr || open_) return;
  const UINT dpi = DpiOf(owner);
  Layout(dpi);
  // In the middle of the screen the owner is on.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // Centred in the work area: e.g. a work area 1920 wide starting at 0 and a width of 687 give a
  // left of 616.
  const int width = Scale(kClient.cx, dpi), height = Scale(kClient.cy, dpi);
  ::SetWindowLongPtrW(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  ::SetWindowPos(window_, HWND_TOP, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_SHOWWINDOW);
  ::EnableWindow(owner, FALSE);
  ::SetForegroundWindow(window_);
  ::SetFocus(window_);
  open_ = true;
  MSG message;
  // Serves every window of the thread; it stops once Close clears open_, or when GetMessageW
  // returns 0 (WM_QUIT) or -1.
  while (open_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The box sees key presses before its labels do.
    if (message.message == WM_KEYDOWN && (message.wParam == VK_ESCAPE || message.wParam == VK_RETURN) &&
        ::GetKeyState(VK_SHIFT) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0 &&
        (message.hwnd == window_ || ::IsChild(window_, message.hwnd))) {
      // Reached for Escape or Enter sent to the box or to a label while Shift, Ctrl and Alt are
      // all up, that is, while GetKeyState is not negative.
      Close();
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // A WM_QUIT taken here is posted again with its code, so the outer loop ends as well.
  if (message.message == WM_QUIT) ::PostQuitMessage(static_cast<int>(message.wParam));
  open_ = false;
  // The owner first, so that the focus goes back to it.
  ::EnableWindow(owner, TRUE);
  ::ShowWindow(window_, SW_HIDE);
  ::SetActiveWindow(owner);
}

bool AboutBox::IsLink(int id) { return id == IDC_ABOUT_VALUE_BASE + kWww || id == IDC_ABOUT_VALUE_BASE + kMail; }

// A link value is opened by the shell with a web or mailto scheme put before its text; a click on
// any other label closes the box.
void AboutBox::Clicked(int id) {
  if (id == IDC_ABOUT_VALUE_BASE + kWww) {
    const std::wstring address = L"http://" + WindowText(::GetDlgItem(window_, id));
    ::ShellExecuteW(window_, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  } else if (id == IDC_ABOUT_VALUE_BASE + kMail) {
    const std::wstring address = L"mailto:" + WindowText(::GetDlgItem(window_, id));
    ::ShellExecuteW(window_, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  } else {
    Close();
  }
}

// Fills the client area black and draws the edge, then stretches the logo from its own size into
// the scaled logo rectangle with halftone smoothing.
void AboutBox::Paint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window_, &paint);
  RECT client;
  ::GetClientRect(window_, &client);
  ::FillRect(dc, &client, black_);
  ::DrawEdge(dc, &client, BDR_RAISEDINNER | BDR_SUNKENOUTER, BF_RECT);
  if (logo_ != nullptr) {
    BITMAP bitmap{};
    ::GetObjectW(logo_, sizeof bitmap, &bitmap);
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(source, logo_);
    ::SetStretchBltMode(dc, HALFTONE);
    ::StretchBlt(dc, Scale(kLogo.left, dpi_), Scale(kLogo.top, dpi_), Scale(kLogo.right - kLogo.left, dpi_),
                 Scale(kLogo.bottom - kLogo.top, dpi_), source, 0, 0, bitmap.bmWidth, bitmap.bmHeight, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
  }
  ::EndPaint(window_, &paint);
}

LRESULT CALLBACK AboutBox::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowObject(window, message, lParam, &AboutBox::window_);
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT AboutBox::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      // The window, the panel and the logo.
      Close();
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == STN_CLICKED) Clicked(LOWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, IsLink(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))) ? kOrange : kLime);
      ::SetBkColor(dc, RGB(0, 0, 0));
      return reinterpret_cast<LRESULT>(black_);
    }
    // For this message wParam is the window under the mouse, so a hand shows over links.
    case WM_SETCURSOR:
      if (IsLink(::GetDlgCtrlID(reinterpret_cast<HWND>(wParam)))) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      return ::DefWindowProcW(window_, message, wParam, lParam);
    case WM_CLOSE:
      // Closing hides the box; it is shown again on request.
      Close();
      return 0;
    default:
      return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

}  // namespace pchdupes::win32
