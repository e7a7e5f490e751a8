/*
 * Handles the Win32 chores the windows share: the DPI and a dialog font, controls made from
 * ControlSpec lists and scaled to the DPI, window classes, outer sizes, and windows placed over an
 * owner inside its monitor's work area. MessageBoxOver sets a thread-local CBT hook, and
 * BoxActivating uses it once to centre the box and then removes it. AddWholeTextTip stores its
 * tooltip as a property on the label, and SetLabelText reads that property later to keep the tip's
 * text equal to the label's.
 */
#include "window_helpers.h"

#include <commctrl.h>

#include <algorithm>

namespace pchdupes::win32 {

UINT DpiOf(HWND window) {
  // GetDpiForWindow came with Windows 10; looked up so the program still
  // starts on older systems, at 96 DPI there.
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  // Static, so the lookup runs once per process and the pointer is reused on every later call.
  static const auto getDpi = reinterpret_cast<GetDpiForWindowCall>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  // Zero, whether from a missing function or a null window, falls back to the screen's LOGPIXELSY,
  // and that falls back to 96 when it isn't positive.
  const UINT dpi = getDpi != nullptr && window != nullptr ? getDpi(window) : 0;
  if (dpi != 0) return dpi;
  HDC screen = ::GetDC(nullptr);
  const int logical = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return logical > 0 ? static_cast<UINT>(logical) : 96;
}

namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Returning zero stops the enumeration at the first match, because one match is enough.
  return 0;
}

bool HasFace(const wchar_t* face) {
  LOGFONTW wanted{};
  // DEFAULT_CHARSET lets a font of any character set match the face name.
  wanted.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

HFONT CreateDialogFont(int points, UINT dpi) {
  LOGFONTW font{};
  // A negative height asks for the character height in pixels: 8 points at 144 DPI gives
  // -MulDiv(8, 144, 72) = -16.
  font.lfHeight = -::MulDiv(points, static_cast<int>(dpi), 72);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  // Without that face, the system's message font face is used; if that query fails, the face name
  // stays empty.
  if (HasFace(L"MS Sans Serif")) {
    ::lstrcpynW(font.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  } else {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      ::lstrcpynW(font.lfFaceName, metrics.lfMessageFont.lfFaceName, LF_FACESIZE);
    }
  }
  return ::CreateFontIndirectW(&font);
}

std::wstring WindowText(HWND window) {
  // The +1 leaves room for the terminator that GetWindowTextW writes, and the string is then cut
  // to the count it copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

int TextWidth(HWND control, HFONT font) {
  const std::wstring text = WindowText(control);
  HDC dc = ::GetDC(control);
  // Measures with `font` rather than whatever the DC holds, and puts the previous object back
  // before the DC is released.
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return size.cx;
}

DWORD ExtendedStyleOf(const wchar_t* windowClass, DWORD style) {
  const bool edit = ::lstrcmpiW(windowClass, L"EDIT") == 0;
  // Only single-line edits get the sunken client edge; multiline edits and every other class get
  // none.
  return edit && (style & ES_MULTILINE) == 0 ? WS_EX_CLIENTEDGE : 0;
}

void CreateControls(HWND window, HINSTANCE instance, const std::vector<ControlSpec>& controls, UINT dpi, HFONT font) {
  for (const ControlSpec& control : controls) {
    // The spec's positions and sizes go through Scale for `dpi`, and the control id travels in the
    // menu parameter, as child windows require.
    HWND item = ::CreateWindowExW(ExtendedStyleOf(control.windowClass, control.style), control.windowClass,
                                  control.text, control.style, Scale(control.left, dpi), Scale(control.top, dpi),
                                  Scale(control.width, dpi), Scale(control.height, dpi), window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
    ::SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

bool RegisterWindowClass(HINSTANCE instance, const wchar_t* className, WNDPROC procedure, HICON icon) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hIconSm = icon;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system color index plus one is the Win32 way to name that color as the class background.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className;
  return ::RegisterClassExW(&windowClass) != 0;
}

SIZE OuterSize(int width, int height, DWORD style, UINT dpi) {
  RECT rect{0, 0, Scale(width, dpi), Scale(height, dpi)};
  ::AdjustWindowRectEx(&rect, style, FALSE, 0);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void CenterOver(HWND window, HWND owner) {
  RECT outer{}, over{};
  // Nothing moves when there is no owner or when either rectangle can't be read.
  if (owner == nullptr || !::GetWindowRect(window, &outer) || !::GetWindowRect(owner, &over)) return;
  const LONG width = outer.right - outer.left, height = outer.bottom - outer.top;
  LONG left = over.left + (over.right - over.left - width) / 2;
  LONG top = over.top + (over.bottom - over.top - height) / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    // Clamps the window into the work area of the owner's monitor: a 400-wide window centred to
    // left -100 on a work area starting at 0 moves to 0, and a window wider than the area keeps
    // its left edge at work.left.
    left = std::max(work.left, std::min(left, work.right - width));
    top = std::max(work.top, std::min(top, work.bottom - height));
  }
  ::SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// The box MessageBoxOver opens on this thread is moved when it first
// becomes active: by then the system has sized and placed it.
thread_local HHOOK boxHook = nullptr;
thread_local HWND boxOwner = nullptr;

LRESULT CALLBACK BoxActivating(int code, WPARAM wParam, LPARAM lParam) {
  // The handle is read before boxHook is cleared, so the call down the chain below still has it.
  HHOOK hook = boxHook;
  wchar_t windowClass[16] = {};
  // Only the first activation of a "#32770" window centres it; other CBT codes and windows pass
  // straight through.
  if (code == HCBT_ACTIVATE && hook != nullptr &&
      ::GetClassNameW(reinterpret_cast<HWND>(wParam), windowClass, 16) > 0 &&
      ::lstrcmpW(windowClass, L"#32770") == 0) {
    ::UnhookWindowsHookEx(hook);
    boxHook = nullptr;
    CenterOver(reinterpret_cast<HWND>(wParam), boxOwner);
  }
  return ::CallNextHookEx(hook, code, wParam, lParam);
}

constexpr const wchar_t* kTipProperty = L"PchdupesWholeTextTip";

}  // namespace

int MessageBoxOver(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type) {
  // Sets no hook for a box without an owner, nor while a hook is already set on this thread.
  if (owner != nullptr && boxHook == nullptr) {
    boxOwner = owner;
    boxHook = ::SetWindowsHookExW(WH_CBT, BoxActivating, nullptr, ::GetCurrentThreadId());
  }
  const int pressed = ::MessageBoxW(owner, text.c_str(), caption, type);
  // Removes the hook if it never fired, so it can't catch some later window.
  if (boxHook != nullptr) {
    ::UnhookWindowsHookEx(boxHook);
    boxHook = nullptr;
  }
  return pressed;
}

namespace {

HWND AddTipTo(HWND control, std::wstring text) {
  HWND window = ::GetAncestor(control, GA_ROOT);
  HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                               reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
  if (tip == nullptr) return nullptr;
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch the
  // control's mouse messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Long texts wrap instead of running off the screen.
  ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, Scale(600, DpiOf(window)));
  return tip;
}

}  // namespace

void AddTip(HWND control, const std::wstring& text) { AddTipTo(control, text); }

void AddWholeTextTip(HWND label) {
  // A label lets the mouse through to its parent; the tooltip sees the
  // mouse over it only once it takes the mouse itself.
  ::SetWindowLongPtrW(label, GWL_STYLE, ::GetWindowLongPtrW(label, GWL_STYLE) | SS_NOTIFY);
  HWND tip = AddTipTo(label, WindowText(label));
  // Keeps the tip's handle on the label so that SetLabelText can find it again.
  if (tip != nullptr) ::SetPropW(label, kTipProperty, tip);
}

void SetLabelText(HWND label, const std::wstring& text) {
  ::SetWindowTextW(label, text.c_str());
  HWND tip = static_cast<HWND>(::GetPropW(label, kTipProperty));
  // A label that was never given a whole-text tip has no property and only gets its new text.
  if (tip == nullptr) return;
  // TOOLINFOW takes a writable pointer, hence the copy of the const text.
  std::wstring tipText = text;
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // Names the tool by the same root window and label handle that AddTipTo registered it under.
  tool.hwnd = ::GetAncestor(label, GA_ROOT);
  tool.uId = reinterpret_cast<UINT_PTR>(label);
  tool.lpszText = tipText.data();
  ::SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace pchdupes::win32
