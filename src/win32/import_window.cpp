/*
 * Runs the import as a modeless dialog that serves as the view of an app::ImportWorkflow: edits
 * and clicks go to the workflow, which calls back ShowStatus, ListChanged and the rest. Calls the
 * workflow hands to its post function are queued to the dialog as kPostedMessage and run by Handle
 * on the dialog's thread. The list's cells and tick images are asked for through LVN_GETDISPINFOW,
 * so rows are read from the workflow only as they are drawn. settingFields_ keeps field writes
 * made from the workflow from coming back as edits, and closing only hides the window.
 */
#include "import_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <functional>
#include <memory>

#include "control_ids.h"
#include "window_helpers.h"
#include "window_procedure.h"

namespace pchdupes::win32 {

namespace {

// Its lParam owns a heap std::function<void()>; whoever takes the message deletes it.
constexpr UINT kPostedMessage = WM_APP + 20;
constexpr wchar_t kCaption[] = L"Import a pack";

struct ColumnSpec {
  const wchar_t* heading;
  int width;  // dialog pixels at 96 DPI
};
constexpr ColumnSpec kColumns[] = {
    {L"Patch in the pack", 270}, {L"What it is", 90}, {L"Library patch", 190}, {L"How close", 150}};

// The shell's folder picker opens on the folder it is given.
int CALLBACK BrowseStarted(HWND browse, UINT message, LPARAM, LPARAM from) {
  if (message == BFFM_INITIALIZED && from != 0) ::SendMessageW(browse, BFFM_SETSELECTIONW, TRUE, from);
  return 0;
}

// Returns nothing on cancel or when the picked item has no file system path; the item list is
// freed either way. `from` stays alive for the dialog's whole run because it is the caller's
// argument.
std::optional<std::wstring> PickFolder(HWND owner, const wchar_t* title, const std::wstring& from) {
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  browse.lpfn = BrowseStarted;
  browse.lParam = from.empty() ? 0 : reinterpret_cast<LPARAM>(from.c_str());
  PIDLIST_ABSOLUTE picked = ::SHBrowseForFolderW(&browse);
  if (picked == nullptr) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const bool got = ::SHGetPathFromIDListW(picked, path) != FALSE;
  ::CoTaskMemFree(picked);
  if (!got) return std::nullopt;
  return std::wstring(path);
}

}  // namespace

// A call that cannot be posted, either before the dialog exists or when PostMessageW fails, is
// deleted without being run rather than leaked.
ImportWindow::ImportWindow(HINSTANCE instance)
    : instance_(instance), workflow_(*this, [this](std::function<void()> call) {
        auto* posted = new std::function<void()>(std::move(call));
        if (dialog_ == nullptr || !::PostMessageW(dialog_, kPostedMessage, 0, reinterpret_cast<LPARAM>(posted)))
          delete posted;
      }) {}

// Stop and Wait come first so the work has ended before the queue is drained; calls still queued
// are deleted without being run.
ImportWindow::~ImportWindow() {
  workflow_.Stop();
  workflow_.Wait();
  MSG message;
  while (dialog_ != nullptr && ::PeekMessageW(&message, dialog_, kPostedMessage, kPostedMessage, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
}

bool ImportWindow::TakesMessage(MSG& message) const {
  return dialog_ != nullptr && ::IsWindow(dialog_) && ::IsDialogMessageW(dialog_, &message);
}

// An existing window is reused, which keeps its list and Undo; Begin runs on every open. If the
// dialog cannot be made, nothing else happens. Focus goes to Check when a check can start,
// otherwise to the pack field.
void ImportWindow::Open(HWND owner, const app::ImportStart& start) {
  if (dialog_ == nullptr || !::IsWindow(dialog_)) {
    dialog_ = ::CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_IMPORT), owner, Procedure,
                                   reinterpret_cast<LPARAM>(this));
    if (dialog_ == nullptr) return;
    CenterOver(dialog_, owner);
  }
  workflow_.Begin(start);
  ::ShowWindow(dialog_, SW_SHOW);
  ::SetForegroundWindow(dialog_);
  ::SetFocus(Item(workflow_.CanCheck() ? IDC_IMPORT_CHECK : IDC_IMPORT_PACK));
}

INT_PTR CALLBACK ImportWindow::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // dialog_ is set before Setup, whose Item calls need it. Messages that arrive before
  // WM_INITDIALOG find no pointer and return FALSE.
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* self = reinterpret_cast<ImportWindow*>(lParam);
    self->dialog_ = dialog;
    self->Setup();
    return TRUE;
  }
  auto* self = reinterpret_cast<ImportWindow*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  if (self == nullptr) return FALSE;
  INT_PTR handled = FALSE;
  // Handle runs inside HandleShowingFailure with the window's caption. Its result comes back
  // through `handled`, since the lambda itself returns 0.
  HandleShowingFailure(dialog, kCaption, [&]() -> LRESULT {
    handled = self->Handle(message, wParam, lParam);
    return 0;
  });
  return handled;
}

// The callback mask makes the list ask for each item's state image through LVN_GETDISPINFOW, which
// is how ticks come from the workflow. The bar's range is 0 to 1000, the scale ShowProgress uses.
void ImportWindow::Setup() {
  pane_.Attach(Item(IDC_IMPORT_COMPARE), DpiOf(dialog_));
  HWND list = Item(IDC_IMPORT_LIST);
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
  ::SendMessageW(list, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
  const UINT dpi = DpiOf(dialog_);
  // Widths are scaled from 96 DPI to the dialog's. The loop's 4 is the length of kColumns and
  // matches IMPORT_COLUMN_PATCH to IMPORT_COLUMN_DETAIL.
  for (int column = 0; column < 4; ++column) {
    LVCOLUMNW heading{};
    heading.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    heading.cx = Scale(kColumns[column].width, dpi);
    heading.pszText = const_cast<wchar_t*>(kColumns[column].heading);
    heading.iSubItem = column;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
  }
  ::SendMessageW(Item(IDC_IMPORT_PROGRESS), PBM_SETRANGE32, 0, 1000);
  AddWholeTextTip(Item(IDC_IMPORT_STATUS));
}

INT_PTR ImportWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPostedMessage: {
      // Owned here, so the call is freed even if running it throws.
      std::unique_ptr<std::function<void()>> posted(reinterpret_cast<std::function<void()>*>(lParam));
      (*posted)();
      return TRUE;
    }
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      // Only the import list's notices are handled; all others fall to the default.
      if (header.idFrom != IDC_IMPORT_LIST) return FALSE;
      Notice(header);
      return TRUE;
    }
    case WM_CLOSE:
      // Hidden, not destroyed: its list and its Undo stay for the next time.
      ::ShowWindow(dialog_, SW_HIDE);
      return TRUE;
    default:
      return FALSE;
  }
}

void ImportWindow::Command(int id, int code, HWND control) {
  if (id == IDC_IMPORT_PACK || id == IDC_IMPORT_LIBRARY || id == IDC_IMPORT_FOLDER) {
    // Edits reach the workflow only through EN_CHANGE, and not while the window itself is writing
    // the fields.
    if (code != EN_CHANGE || settingFields_) return;
    const std::string text = Utf8(WindowText(control));
    if (id == IDC_IMPORT_PACK) {
      workflow_.SetPack(text);
      // The folder follows a new pack's name.
      settingFields_ = true;
      SetItemText(IDC_IMPORT_FOLDER, workflow_.Folder());
      settingFields_ = false;
    }
    if (id == IDC_IMPORT_LIBRARY) workflow_.SetLibrary(text);
    if (id == IDC_IMPORT_FOLDER) workflow_.SetFolder(text);
    UpdateButtons();
    return;
  }
  // Every other control acts only on button clicks; IDCANCEL hides the window just as WM_CLOSE
  // does.
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_IMPORT_PACK_FOLDER: ChoosePack(false); break;
    case IDC_IMPORT_PACK_ARCHIVE: ChoosePack(true); break;
    case IDC_IMPORT_LIBRARY_BROWSE: ChooseLibrary(); break;
    case IDC_IMPORT_CHECK: workflow_.Check(); break;
    case IDC_IMPORT_STOP: workflow_.Stop(); break;
    case IDC_IMPORT_COPY: workflow_.Copy(); break;
    case IDC_IMPORT_UNDO: workflow_.Undo(); break;
    case IDCANCEL: ::ShowWindow(dialog_, SW_HIDE); break;
    default: break;
  }
}

void ImportWindow::Notice(const NMHDR& header) {
  HWND list = Item(IDC_IMPORT_LIST);
  switch (header.code) {
    case LVN_GETDISPINFOW: FillCell(reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))->item); return;
    case LVN_GETINFOTIPW: {
      auto& tip = *reinterpret_cast<NMLVGETINFOTIPW*>(const_cast<NMHDR*>(&header));
      // Tickable rows show their path as the tip, others the reason they cannot be copied; the
      // copy is cut to cchTextMax.
      if (tip.iItem < 0 || static_cast<std::size_t>(tip.iItem) >= workflow_.RowCount() || tip.cchTextMax <= 0) return;
      const app::ImportRow& row = workflow_.Row(static_cast<std::size_t>(tip.iItem));
      const std::wstring text = Wide(row.tickable ? row.path : "Cannot be copied: " + row.whyNot);
      ::lstrcpynW(tip.pszText, text.c_str(), tip.cchTextMax);
      return;
    }
    case NM_CLICK: {
      // The list keeps no boxes, so a click on one is turned into a tick here.
      LVHITTESTINFO hit{};
      hit.pt = reinterpret_cast<const NMITEMACTIVATE*>(&header)->ptAction;
      ::SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) != 0) ToggleRow(hit.iItem);
      return;
    }
    // Space toggles the first selected row; with none selected the row is -1, and ToggleRow
    // ignores it.
    case LVN_KEYDOWN:
      if (reinterpret_cast<const NMLVKEYDOWN*>(&header)->wVKey == VK_SPACE)
        ToggleRow(static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
      return;
    case LVN_ITEMCHANGED: {
      const auto& change = *reinterpret_cast<const NMLISTVIEW*>(&header);
      // Only a row becoming selected shows its comparison; a deselection alone does not call
      // SelectionChanged.
      if ((change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_SELECTED) != 0) SelectionChanged();
      return;
    }
    default: return;
  }
}

void ImportWindow::FillCell(LVITEMW& item) const {
  // Rows out of range are left unfilled.
  if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= workflow_.RowCount()) return;
  const auto index = static_cast<std::size_t>(item.iItem);
  const app::ImportRow& row = workflow_.Row(index);
  if ((item.mask & LVIF_STATE) != 0) {
    // No box where no tick can be.
    const UINT image = !row.tickable ? 0 : workflow_.Ticked(index) ? 2 : 1;
    // State image 0 shows no box, 1 an empty box and 2 a ticked one, so a tickable, unticked row
    // gets 1.
    item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image);
    item.stateMask |= LVIS_STATEIMAGEMASK;
  }
  if ((item.mask & LVIF_TEXT) == 0 || item.cchTextMax <= 0) return;
  // Column 0, and any column not named below, shows the path.
  const std::string* text = &row.path;
  if (item.iSubItem == IMPORT_COLUMN_KIND) text = &row.kindText;
  if (item.iSubItem == IMPORT_COLUMN_NAMES) text = &row.names;
  if (item.iSubItem == IMPORT_COLUMN_DETAIL) text = &row.detail;
  ::lstrcpynW(item.pszText, Wide(*text).c_str(), item.cchTextMax);
}

// Flips the workflow's tick; the window keeps no tick of its own.
void ImportWindow::ToggleRow(int row) {
  if (row < 0) return;
  const auto index = static_cast<std::size_t>(row);
  workflow_.SetTicked(index, !workflow_.Ticked(index));
}

// Shows the comparison of the first selected row, or empties the pane when no row is selected.
void ImportWindow::SelectionChanged() {
  const int row = static_cast<int>(
      ::SendMessageW(Item(IDC_IMPORT_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row < 0) {
    pane_.Clear();
    return;
  }
  pane_.Show(workflow_.ComparisonTextOf(static_cast<std::size_t>(row)));
}

void ImportWindow::ChoosePack(bool archive) {
  if (!archive) {
    if (const auto chosen = PickFolder(dialog_, L"The pack's folder", Wide(workflow_.Pack())))
      SetItemText(IDC_IMPORT_PACK, Utf8(*chosen));
    return;
  }
  // A 32768-character buffer holds the chosen path, which is cut at its terminator after the
  // dialog closes.
  std::wstring file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_;
  dialog.lpstrFilter = L"Archives (*.zip)\0*.zip\0All files\0*.*\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // OFN_NOCHANGEDIR leaves the process's current directory where it was.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST;
  if (!::GetOpenFileNameW(&dialog)) return;
  file.resize(static_cast<std::size_t>(::lstrlenW(file.c_str())));
  // Into the field, whose change tells the workflow, as typing it would.
  SetItemText(IDC_IMPORT_PACK, Utf8(file));
}

void ImportWindow::ChooseLibrary() {
  if (const auto chosen = PickFolder(dialog_, L"The library", Wide(workflow_.Library())))
    SetItemText(IDC_IMPORT_LIBRARY, Utf8(*chosen));
}

void ImportWindow::SetItemText(int id, const std::string& text) { ::SetWindowTextW(Item(id), Wide(text).c_str()); }

// While a run goes on, the fields, their buttons and the list are disabled, and the progress bar
// and Stop take the comparing line's place.
void ImportWindow::UpdateButtons() {
  const bool running = workflow_.Running();
  for (int id : {IDC_IMPORT_PACK, IDC_IMPORT_PACK_FOLDER, IDC_IMPORT_PACK_ARCHIVE, IDC_IMPORT_LIBRARY,
                 IDC_IMPORT_LIBRARY_BROWSE, IDC_IMPORT_FOLDER, IDC_IMPORT_LIST})
    ::EnableWindow(Item(id), running ? FALSE : TRUE);
  ::EnableWindow(Item(IDC_IMPORT_CHECK), workflow_.CanCheck() ? TRUE : FALSE);
  SetItemText(IDC_IMPORT_COPY, workflow_.CopyText());
  ::EnableWindow(Item(IDC_IMPORT_COPY), workflow_.CanCopy() ? TRUE : FALSE);
  ::EnableWindow(Item(IDC_IMPORT_UNDO), workflow_.CanUndo() ? TRUE : FALSE);
  ::ShowWindow(Item(IDC_IMPORT_PROGRESS), running ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Item(IDC_IMPORT_STOP), running ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Item(IDC_IMPORT_COMPARING), running ? SW_HIDE : SW_SHOW);
}

void ImportWindow::ShowStatus(const std::string& line) { SetLabelText(Item(IDC_IMPORT_STATUS), Wide(line)); }

void ImportWindow::ShowRunning(bool running) {
  UpdateButtons();
  // When a run ends, focus goes to Copy if there is something to copy, otherwise to Check.
  if (!running) ::SetFocus(Item(workflow_.CanCopy() ? IDC_IMPORT_COPY : IDC_IMPORT_CHECK));
}

void ImportWindow::ShowProgress(std::uint64_t done, std::uint64_t total) {
  HWND bar = Item(IDC_IMPORT_PROGRESS);
  // A total of 0 means the amount is unknown, so the bar becomes a marquee.
  const bool known = total > 0;
  const LONG_PTR style = ::GetWindowLongPtrW(bar, GWL_STYLE);
  // The style changes only when the mode does: the marquee is set while the total is known, or
  // unset while it is unknown.
  if (((style & PBS_MARQUEE) != 0) == known) {
    ::SetWindowLongPtrW(bar, GWL_STYLE, known ? (style & ~LONG_PTR{PBS_MARQUEE}) : (style | PBS_MARQUEE));
    ::SendMessageW(bar, PBM_SETMARQUEE, known ? FALSE : TRUE, 50);
  }
  // Scaled to the 0 to 1000 range: 3 done of 8 gives 375.
  if (known) ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(1000 * done / total), 0);
}

void ImportWindow::ListChanged() {
  HWND list = Item(IDC_IMPORT_LIST);
  // Only a change in row count clears selection and focus on every row (index -1) and resets the
  // count. The same count just repaints, keeping the selection and the pane.
  if (workflow_.RowCount() != shownRows_) {
    // Other rows: none stays selected, and the pane shows nothing.
    LVITEMW cleared{};
    cleared.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&cleared));
    ::SendMessageW(list, LVM_SETITEMCOUNT, workflow_.RowCount(), 0);
    shownRows_ = workflow_.RowCount();
    pane_.Clear();
  }
  ::InvalidateRect(list, nullptr, TRUE);
  SetLabelText(Item(IDC_IMPORT_COUNTS), Wide(workflow_.CountsText()));
  UpdateButtons();
}

void ImportWindow::FieldsChanged() {
  // Set around the writes so the EN_CHANGE each one sends is not taken as the user's edit.
  settingFields_ = true;
  SetItemText(IDC_IMPORT_PACK, workflow_.Pack());
  SetItemText(IDC_IMPORT_LIBRARY, workflow_.Library());
  SetItemText(IDC_IMPORT_FOLDER, workflow_.Folder());
  SetItemText(IDC_IMPORT_COMPARING, workflow_.ComparisonLine());
  settingFields_ = false;
  UpdateButtons();
}

void ImportWindow::ShowProblems(const app::ActionEnd& end) {
  // The text is the status, a blank line, the headline with a colon, then each listed line:
  // "Done\n\nSkipped:\na\nb".
  std::string text = end.status + "\n\n" + end.headline + ":";
  for (const std::string& line : end.listed) text += "\n" + line;
  MessageBoxOver(dialog_, Wide(text), Wide(end.title).c_str(), MB_OK | MB_ICONWARNING);
}

bool ImportWindow::AskToGoAhead(const std::string& caption, const std::string& question) {
  // True only for Yes.
  return MessageBoxOver(dialog_, Wide(question), Wide(caption).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace pchdupes::win32
