#include "ask_folder.h"

#include <shlobj.h>

#include "control_ids.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

struct Asking {
  std::optional<std::string> folder;
  bool done = false;
};

void Browse(HWND window) {
  BROWSEINFOW browse{};
  browse.hwndOwner = window;
  browse.lpszTitle = L"The folder the marked patches go into";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE picked = ::SHBrowseForFolderW(&browse);
  if (picked == nullptr) return;
  wchar_t path[MAX_PATH] = {};
  if (::SHGetPathFromIDListW(picked, path)) ::SetDlgItemTextW(window, IDC_FOLDER_PROMPT_EDIT, path);
  ::CoTaskMemFree(picked);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE)
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  auto* asking = reinterpret_cast<Asking*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (asking == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          const std::string folder = Utf8(WindowText(::GetDlgItem(window, IDC_FOLDER_PROMPT_EDIT)));
          if (folder.empty()) return 0;
          asking->folder = folder;
          asking->done = true;
          return 0;
        }
        case IDCANCEL:
          asking->done = true;
          return 0;
        case IDC_FOLDER_PROMPT_BROWSE:
          Browse(window);
          return 0;
        default:
          return 0;
      }
    case WM_CTLCOLORSTATIC:
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE:
      asking->done = true;
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

bool RegisterAskFolder(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = PCHDUPES_FOLDER_PROMPT_CLASS;
  return ::RegisterClassExW(&windowClass) != 0;
}

std::optional<std::string> AskFolder(HINSTANCE instance, HWND owner, const std::wstring& caption,
                                     const std::string& initial) {
  Asking asking;
  const UINT dpi = DpiOf(owner);
  const SIZE outer = OuterSize(440, 104, kStyle, dpi);
  RECT ownerPlace{};
  ::GetWindowRect(owner, &ownerPlace);
  HWND window = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, PCHDUPES_FOLDER_PROMPT_CLASS,
                                  caption.c_str(), kStyle, ownerPlace.left + Scale(40, dpi),
                                  ownerPlace.top + Scale(60, dpi), outer.cx, outer.cy, owner, nullptr, instance,
                                  &asking);
  if (window == nullptr) return std::nullopt;
  HFONT font = CreateDialogFont(8, dpi);
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  CreateControls(window, instance,
                 {{0, L"STATIC", L"Move the marked patches into this &folder, each at its path below the root:",
                   child | SS_LEFT, 12, 12, 416, 16},
                  {IDC_FOLDER_PROMPT_EDIT, L"EDIT", Wide(initial).c_str(),
                   child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 12, 32, 330, 21},
                  {IDC_FOLDER_PROMPT_BROWSE, L"BUTTON", L"&Browse ...", child | WS_TABSTOP | BS_PUSHBUTTON, 352,
                   30, 76, 25},
                  {IDOK, L"BUTTON", L"OK", child | WS_TABSTOP | BS_DEFPUSHBUTTON, 272, 68, 75, 25},
                  {IDCANCEL, L"BUTTON", L"Cancel", child | WS_TABSTOP | BS_PUSHBUTTON, 352, 68, 75, 25}},
                 dpi, font);
  ::SetFocus(::GetDlgItem(window, IDC_FOLDER_PROMPT_EDIT));
  RunModal(window, owner, asking.done);
  ::DestroyWindow(window);
  ::DeleteObject(font);
  return asking.folder;
}

}  // namespace pchdupes::win32
