/*
 * Asks for a folder in a modal dialog made from the IDD_FOLDER_PROMPT resource: an edit field
 * filled with a starting text, and a button that opens the shell's folder picker. AskFolder keeps
 * the dialog's state in an Asking record on its stack and passes that record's address when the
 * dialog is created. Procedure stores the address in DWLP_USER on WM_INITDIALOG and reads it back
 * for each command. Only OK with a non-empty field ends the dialog with a folder; Cancel gives
 * none.
 */
#include "ask_folder.h"

#include <shlobj.h>

#include "control_ids.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

// These borrowed pointers stay valid because the record lives only for the DialogBoxParamW call.
struct Asking {
  const std::wstring* caption;
  const std::string* initial;
  std::wstring browseFrom;
  std::optional<std::string> folder;
};

// The shell's folder picker opens on the folder it is given.
int CALLBACK BrowseStarted(HWND browse, UINT message, LPARAM, LPARAM from) {
  // Once the picker exists, it selects the starting folder passed in lParam; TRUE marks that value
  // as a path string.
  if (message == BFFM_INITIALIZED && from != 0) ::SendMessageW(browse, BFFM_SETSELECTIONW, TRUE, from);
  return 0;
}

void Browse(HWND dialog, const std::wstring& from) {
  BROWSEINFOW browse{};
  browse.hwndOwner = dialog;
  browse.lpszTitle = L"The folder the marked patches go into";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  browse.lpfn = BrowseStarted;
  // 0 when no starting folder is given, so the picker opens at its default.
  browse.lParam = from.empty() ? 0 : reinterpret_cast<LPARAM>(from.c_str());
  PIDLIST_ABSOLUTE picked = ::SHBrowseForFolderW(&browse);
  if (picked == nullptr) return;
  wchar_t path[MAX_PATH] = {};
  // A pick with no file-system path leaves the field as it was; the ID list is freed either way.
  if (::SHGetPathFromIDListW(picked, path)) ::SetDlgItemTextW(dialog, IDC_FOLDER_PROMPT_EDIT, path);
  ::CoTaskMemFree(picked);
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* asking = reinterpret_cast<Asking*>(lParam);
    ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    ::SetWindowTextW(dialog, asking->caption->c_str());
    ::SetDlgItemTextW(dialog, IDC_FOLDER_PROMPT_EDIT, Wide(*asking->initial).c_str());
    CenterOver(dialog, ::GetWindow(dialog, GW_OWNER));
    ::SetFocus(::GetDlgItem(dialog, IDC_FOLDER_PROMPT_EDIT));
    // FALSE keeps the focus that was just set by hand.
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto* asking = reinterpret_cast<Asking*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (LOWORD(wParam)) {
    case IDOK: {
      // An empty field asks on: OK with no folder means nothing.
      const std::string folder = Utf8(WindowText(::GetDlgItem(dialog, IDC_FOLDER_PROMPT_EDIT)));
      if (folder.empty()) return TRUE;
      asking->folder = folder;
      ::EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      ::EndDialog(dialog, IDCANCEL);
      return TRUE;
    case IDC_FOLDER_PROMPT_BROWSE:
      Browse(dialog, asking->browseFrom);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<std::string> AskFolder(HINSTANCE instance, HWND owner, const std::wstring& caption,
                                     const std::string& initial, const std::string& browseFrom) {
  Asking asking{&caption, &initial, Wide(browseFrom), std::nullopt};
  if (::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_FOLDER_PROMPT), owner, Procedure,
                        reinterpret_cast<LPARAM>(&asking)) != IDOK)
    return std::nullopt;
  return asking.folder;
}

}  // namespace pchdupes::win32
