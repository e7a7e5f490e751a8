#include "ask_folder.h"

#include <shlobj.h>

#include "control_ids.h"
#include "modal_window.h"
#include "window_helpers.h"
#include "window_procedure.h"

namespace pchdupes::win32 {

namespace {

struct Asking {
  std::optional<std::string> folder;
  bool done = false;
  std::wstring browseFrom;
};

// The shell's folder picker opens on the folder it is given.
int CALLBACK BrowseStarted(HWND browse, UINT message, LPARAM, LPARAM from) {
  if (message == BFFM_INITIALIZED && from != 0) ::SendMessageW(browse, BFFM_SETSELECTIONW, TRUE, from);
  return 0;
}

void Browse(HWND window, const std::wstring& from) {
  BROWSEINFOW browse{};
  browse.hwndOwner = window;
  browse.lpszTitle = L"The folder the marked patches go into";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  browse.lpfn = BrowseStarted;
  browse.lParam = from.empty() ? 0 : reinterpret_cast<LPARAM>(from.c_str());
  PIDLIST_ABSOLUTE picked = ::SHBrowseForFolderW(&browse);
  if (picked == nullptr) return;
  wchar_t path[MAX_PATH] = {};
  if (::SHGetPathFromIDListW(picked, path)) ::SetDlgItemTextW(window, IDC_FOLDER_PROMPT_EDIT, path);
  ::CoTaskMemFree(picked);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* asking = WindowObject<Asking>(window, message, lParam);
  if (asking == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message != WM_COMMAND) return ModalWindowMessage(window, message, wParam, lParam, asking->done);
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
      Browse(window, asking->browseFrom);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

bool RegisterAskFolder(HINSTANCE instance) {
  return RegisterWindowClass(instance, PCHDUPES_FOLDER_PROMPT_CLASS, Procedure);
}

std::optional<std::string> AskFolder(HINSTANCE instance, HWND owner, const std::wstring& caption,
                                     const std::string& initial, const std::string& browseFrom) {
  Asking asking;
  asking.browseFrom = Wide(browseFrom);
  ModalWindow ask(instance, owner, PCHDUPES_FOLDER_PROMPT_CLASS, caption.c_str(), {440, 104}, &asking);
  if (!ask) return std::nullopt;
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  ask.AddControls(
      {{0, L"STATIC", L"Move the marked patches into this &folder, each at its path below the root:",
        child | SS_LEFT, 12, 12, 416, 16},
       {IDC_FOLDER_PROMPT_EDIT, L"EDIT", Wide(initial).c_str(), child | WS_TABSTOP | ES_AUTOHSCROLL, 12,
        32, 330, 21},
       {IDC_FOLDER_PROMPT_BROWSE, L"BUTTON", L"&Browse ...", child | WS_TABSTOP | BS_PUSHBUTTON, 352, 30, 76, 25},
       {IDOK, L"BUTTON", L"OK", child | WS_TABSTOP | BS_DEFPUSHBUTTON, 272, 68, 75, 25},
       {IDCANCEL, L"BUTTON", L"Cancel", child | WS_TABSTOP | BS_PUSHBUTTON, 352, 68, 75, 25}});
  ::SetFocus(::GetDlgItem(ask.Window(), IDC_FOLDER_PROMPT_EDIT));
  ask.Run(asking.done);
  return asking.folder;
}

}  // namespace pchdupes::win32
