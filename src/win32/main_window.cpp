#include "main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "about_box.h"
#include "control_ids.h"
#include "report/report.h"
#include "search_result.h"
#include "section_choice.h"
#include "window_fit.h"
#include "window_helpers.h"
#include "window_procedure.h"

namespace pchdupes::win32 {

namespace {

// What the worker posts: lParam is a std::function<void()>* for this thread.
constexpr UINT kPostedMessage = WM_APP + 1;

constexpr const wchar_t* kCaption = L"Search duplicate patches - v3.0x format patches only";
constexpr const wchar_t* kBrowsePreset = L"Just select a map, no file";
constexpr const wchar_t* kProgramName = L"pchdupes-gui";

// The window's place and outer size, and the client area its controls need,
// in pixels at 96 DPI.
constexpr RECT kPlace = {17, 117, 17 + 644, 117 + 413};
constexpr SIZE kLaidOutClient = {636, 386};
// The group box's place, to which the places inside it are relative.
constexpr POINT kGroupOrigin = {37, 100};
// A drop-down list's height is that of its field and its open list: room
// for the ten choices of lines.
constexpr int kSimilarListHeight = 10 * 16;

struct Place {
  int left, top, width, height;
};

// Every control at its left, top, width and height in client pixels at 96
// DPI; those inside the group box relative to it.
struct Control {
  int id;
  const wchar_t* windowClass;
  const wchar_t* text;
  DWORD style;
  Place place;
  bool inGroup;
};

std::vector<Control> Controls() {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  constexpr DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD box = child | WS_TABSTOP | BS_AUTOCHECKBOX;
  constexpr DWORD label = child | SS_LEFT | SS_NOPREFIX;
  // Creation order is the tab order: that of the window as first laid out,
  // with each control added since put where it stands in its row (Similar
  // within before Fast, Results before About), so that Tab never jumps back
  // along a row.
  std::vector<Control> controls = {
      {IDC_LABEL_ROOT, L"STATIC", L"Patch root directory", child | SS_LEFT, {24, 16, 92, 13}, false},
      {IDC_EDIT_START_PATH, L"EDIT", L"", child | WS_TABSTOP | ES_AUTOHSCROLL,
       {24, 32, 593, 21}, false},
      {IDC_BROWSE, L"BUTTON", L"Browse ...", button, {24, 56, 75, 25}, false},
      {IDC_RECURSIVE, L"BUTTON", L"Process subdirs", box, {512, 56, 105, 17}, false},
      {IDC_SIMILAR, L"BUTTON", L"Similar within", box, {328, 80, 100, 17}, false},
      {IDC_SIMILAR_LINES, WC_COMBOBOXW, L"", child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
       {428, 78, 76, 21}, false},
      {IDC_FAST, L"BUTTON", L"Fast", box, {512, 80, 105, 17}, false},
      {IDC_GROUP_FILTER, L"BUTTON", L"Sections to be compared", child | BS_GROUPBOX,
       {37, 100, 553, 173}, false},
  };
  const int columnLeft[] = {0, 16, 200, 384};
  const wchar_t* heading[] = {nullptr, L"Common", L"Poly area", L"Mono area"};
  for (int column = app::kCommonColumn; column <= app::kMonoColumn; ++column) {
    const int left = columnLeft[column];
    controls.push_back({IDC_HEADING_BASE + column, L"STATIC", heading[column], label,
                        {left, 24, 50, 13}, true});
    int top = 40;
    for (const app::SectionBox& section : app::kSectionBoxes) {
      if (section.column != column) continue;
      controls.push_back({IDC_SECTION_BASE + section.slot, L"BUTTON", nullptr, box,
                          {left, top, 153, 17}, true});
      top += 16;
    }
    controls.push_back({IDC_ALL_BASE + column, L"BUTTON", L"All", button, {left, 144, 46, 19}, true});
    controls.push_back(
        {IDC_NONE_BASE + column, L"BUTTON", L"None", button, {left + 51, 144, 46, 19}, true});
  }
  controls.insert(controls.end(), {
      {IDC_LABEL_STATUS, L"STATIC", L"", label | SS_ENDELLIPSIS, {24, 280, 593, 13}, false},
      {IDC_LABEL_FIRST, L"STATIC", L"", label | SS_PATHELLIPSIS, {24, 304, 593, 13}, false},
      {IDC_LABEL_SECOND, L"STATIC", L"", label | SS_PATHELLIPSIS, {24, 320, 593, 13}, false},
      {IDC_PROGRESS, PROGRESS_CLASSW, L"", WS_CHILD, {24, 336, 593, 14}, false},
      {IDC_DO_IT, L"BUTTON", L"Do It !", (button & ~DWORD{BS_PUSHBUTTON}) | BS_DEFPUSHBUTTON,
       {24, 352, 75, 25}, false},
      {IDC_RESULTS, L"BUTTON", L"Results ...", button | WS_DISABLED, {382, 352, 75, 25}, false},
      {IDC_ABOUT, L"BUTTON", L"&About ...", button, {462, 352, 75, 25}, false},
      {IDC_EXIT, L"BUTTON", L"E&xit", button, {542, 352, 75, 25}, false},
  });
  return controls;
}

std::wstring SectionCaption(int id) {
  for (const app::SectionBox& section : app::kSectionBoxes) {
    if (IDC_SECTION_BASE + section.slot == id) return Wide(section.caption);
  }
  return {};
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, AboutBox& about)
    : instance_(instance), about_(about), model_(*this, [this](std::function<void()> call) {
        auto* posted = new std::function<void()>(std::move(call));
        if (!::PostMessageW(window_, kPostedMessage, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
      }), results_(instance) {}

MainWindow::~MainWindow() {
  // A run still going (the window was closed without Exit) ends first;
  // what it posts after this finds no window and is freed here.
  model_.Wait();
  MSG message;
  while (::PeekMessageW(&message, nullptr, kPostedMessage, kPostedMessage, PM_REMOVE)) {
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
  }
  if (font_ != nullptr) ::DeleteObject(font_);
}

bool MainWindow::Register(HINSTANCE instance) {
  return RegisterWindowClass(instance, PCHDUPES_MAIN_CLASS, Procedure,
                             ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_PCHDUPES)));
}

bool MainWindow::Create() {
  const UINT dpi = DpiOf(nullptr);
  window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, PCHDUPES_MAIN_CLASS, kCaption,
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              Scale(kPlace.left, dpi), Scale(kPlace.top, dpi), Scale(kPlace.right - kPlace.left, dpi),
                              Scale(kPlace.bottom - kPlace.top, dpi), nullptr, nullptr, instance_, this);
  if (window_ == nullptr) return false;
  CreateControls();
  Layout(DpiOf(window_));
  FitIntoWorkArea();
  // A folder dropped from Explorer sets the root (see Drop).
  ::DragAcceptFiles(window_, TRUE);
  return true;
}

void MainWindow::FitIntoWorkArea() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  RECT outer;
  ::GetWindowRect(window_, &outer);
  RECT client;
  ::GetClientRect(window_, &client);
  // Its smallest size is the one whose client area holds the controls; the
  // window cannot be resized, so that is usually the size it has.
  const int needWidth = Scale(kLaidOutClient.cx, dpi_), needHeight = Scale(kLaidOutClient.cy, dpi_);
  const int minWidth = outer.right - outer.left - std::max(0, static_cast<int>(client.right) - needWidth);
  const int minHeight = outer.bottom - outer.top - std::max(0, static_cast<int>(client.bottom) - needHeight);
  const RECT& work = monitor.rcWork;
  const app::ScreenRect now{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
  const app::ScreenRect fitted = app::FitIntoArea(now, minWidth, minHeight,
                                                  {work.left, work.top, work.right - work.left, work.bottom - work.top});
  if (fitted == now) return;
  ::SetWindowPos(window_, nullptr, fitted.left, fitted.top, fitted.width, fitted.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::Drop(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    std::wstring path(::DragQueryFileW(drop, index, nullptr, 0) + 1, L'\0');
    path.resize(::DragQueryFileW(drop, index, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(Utf8(path));
  }
  ::DragFinish(drop);
  // Into the field, whose change tells the model, as typing it would.
  if (const auto root = model_.DroppedRoot(paths)) ::SetWindowTextW(Item(IDC_EDIT_START_PATH), Wide(*root).c_str());
}

void MainWindow::Show(int show) {
  ::ShowWindow(window_, show);
  ::UpdateWindow(window_);
  ::SetFocus(Item(IDC_EDIT_START_PATH));
}

void MainWindow::CreateControls() {
  for (const Control& control : Controls()) {
    const std::wstring caption = control.text != nullptr ? control.text : SectionCaption(control.id);
    ::CreateWindowExW(ExtendedStyleOf(control.windowClass, control.style), control.windowClass, caption.c_str(),
                      control.style, 0, 0, 0, 0, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance_, nullptr);
  }
  // FormCreate: the root is the program's folder, the status lines empty,
  // the boxes as the model starts them.
  ::SetWindowTextW(Item(IDC_EDIT_START_PATH), Wide(model_.StartPath()).c_str());
  ::SendMessageW(Item(IDC_RECURSIVE), BM_SETCHECK, model_.Recursive() ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(Item(IDC_FAST), BM_SETCHECK, model_.Fast() ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(Item(IDC_SIMILAR), BM_SETCHECK, model_.Similar() ? BST_CHECKED : BST_UNCHECKED, 0);
  for (std::size_t lines = 1; lines <= kMaxSimilarLines; ++lines)
    ::SendMessageW(Item(IDC_SIMILAR_LINES), CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(Wide(app::SimilarLinesText(lines)).c_str()));
  ::SendMessageW(Item(IDC_SIMILAR_LINES), CB_SETCURSEL, model_.SimilarLines() - 1, 0);
  ::EnableWindow(Item(IDC_SIMILAR_LINES), model_.SimilarLinesEnabled() ? TRUE : FALSE);
  const std::wstring shareTip = Wide(app::SimilarShareText(model_.SimilarShare()));
  AddTip(Item(IDC_SIMILAR), shareTip);
  AddTip(Item(IDC_SIMILAR_LINES), shareTip);
  for (const app::SectionBox& section : app::kSectionBoxes) {
    ::SendMessageW(Item(IDC_SECTION_BASE + section.slot), BM_SETCHECK,
                   model_.Sections().Checked(section.slot) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  ::SendMessageW(Item(IDC_PROGRESS), PBM_SETRANGE32, 0, 1000);
  AddWholeTextTip(Item(IDC_LABEL_STATUS));
}

void MainWindow::Layout(UINT dpi) {
  dpi_ = dpi;
  HFONT font = CreateDialogFont(8, dpi);
  for (const Control& control : Controls()) {
    const int left = control.place.left + (control.inGroup ? kGroupOrigin.x : 0);
    const int top = control.place.top + (control.inGroup ? kGroupOrigin.y : 0);
    HWND item = Item(control.id);
    int width = Scale(control.place.width, dpi);
    int height = Scale(control.place.height, dpi);
    if (control.id == IDC_SIMILAR_LINES) height = Scale(control.place.height + kSimilarListHeight, dpi);
    // The root's label and the column headings size to their text, which
    // in a wider font than the places were made for needs more room.
    if (control.id == IDC_LABEL_ROOT || (control.id > IDC_HEADING_BASE && control.id <= IDC_HEADING_BASE + 3))
      width = std::max(width, TextWidth(item, font) + 2);
    ::SetWindowPos(item, nullptr, Scale(left, dpi), Scale(top, dpi), width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;
  // The outer size, but never a client area smaller than the controls need:
  // a system whose frame is thicker than the classic one would clip them.
  RECT client;
  ::GetClientRect(window_, &client);
  RECT outer;
  ::GetWindowRect(window_, &outer);
  const int wantWidth = Scale(kLaidOutClient.cx, dpi), wantHeight = Scale(kLaidOutClient.cy, dpi);
  const int growX = std::max(0, wantWidth - static_cast<int>(client.right));
  const int growY = std::max(0, wantHeight - static_cast<int>(client.bottom));
  if (growX > 0 || growY > 0) {
    ::SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + growX, outer.bottom - outer.top + growY,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::InvalidateRect(window_, nullptr, TRUE);
}

int MainWindow::Run() {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The About box runs its own loop while it is shown.
    if (::IsWindow(window_) && ::IsDialogMessageW(window_, &message)) continue;
    if (results_.TakesMessage(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowObject(window, message, lParam, &MainWindow::window_);
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return HandleShowingFailure(window, kProgramName, [&] { return self->Handle(message, wParam, lParam); });
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPostedMessage:
      RunPosted(lParam);
      return 0;
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_DROPFILES:
      Drop(reinterpret_cast<HDROP>(wParam));
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(IDC_DO_IT, DC_HASDEFID);
    case WM_CTLCOLORSTATIC:
      // Labels and check boxes on the window's own button-face colour.
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case 0x02E0:  // WM_DPICHANGED: the window moved to a monitor of another scale.
    {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      Layout(HIWORD(wParam));
      return 0;
    }
    case WM_CLOSE:
      // Closing does not stop a run (only Exit does): the program ends once
      // the run has.
      ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

void MainWindow::RunPosted(LPARAM call) {
  std::unique_ptr<std::function<void()>> posted(reinterpret_cast<std::function<void()>*>(call));
  (*posted)();
}

void MainWindow::Command(int id, int code, HWND control) {
  if (id == IDC_EDIT_START_PATH) {
    if (code == EN_CHANGE) model_.SetStartPath(Utf8(WindowText(control)));
    return;
  }
  if (id == IDC_SIMILAR_LINES) {
    if (code == CBN_SELCHANGE) {
      const LRESULT chosen = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
      if (chosen != CB_ERR) model_.SetSimilarLines(static_cast<std::size_t>(chosen) + 1);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  if (id >= IDC_SECTION_BASE && id < IDC_SECTION_BASE + kSlotCount) {
    model_.SetSectionChecked(id - IDC_SECTION_BASE, ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
  } else if (id > IDC_ALL_BASE && id <= IDC_ALL_BASE + 3) {
    for (int slot : model_.SetColumn(id - IDC_ALL_BASE, true))
      ::SendMessageW(Item(IDC_SECTION_BASE + slot), BM_SETCHECK, BST_CHECKED, 0);
  } else if (id > IDC_NONE_BASE && id <= IDC_NONE_BASE + 3) {
    for (int slot : model_.SetColumn(id - IDC_NONE_BASE, false))
      ::SendMessageW(Item(IDC_SECTION_BASE + slot), BM_SETCHECK, BST_UNCHECKED, 0);
  } else if (id == IDC_RECURSIVE) {
    model_.SetRecursive(::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
  } else if (id == IDC_FAST) {
    model_.SetFast(::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
  } else if (id == IDC_SIMILAR) {
    model_.SetSimilar(::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
    ::EnableWindow(Item(IDC_SIMILAR_LINES), model_.SimilarLinesEnabled() ? TRUE : FALSE);
  } else if (id == IDC_BROWSE) {
    Browse();
  } else if (id == IDC_DO_IT) {
    model_.Start();
  } else if (id == IDOK) {
    PressEnter();
  } else if (id == IDC_ABOUT) {
    about_.ShowModal(window_);
  } else if (id == IDC_EXIT) {
    model_.Stop();
    ::DestroyWindow(window_);
  } else if (id == IDC_RESULTS) {
    OpenResults();
  }
}

// Enter presses the focused push button, or else "Do It !", as in a dialog.
void MainWindow::PressEnter() {
  HWND focused = ::GetFocus();
  const LONG_PTR style = focused != nullptr ? ::GetWindowLongPtrW(focused, GWL_STYLE) : 0;
  wchar_t windowClass[16] = {};
  if (focused != nullptr) ::GetClassNameW(focused, windowClass, 16);
  const bool pushButton = ::lstrcmpiW(windowClass, L"Button") == 0 &&
                          ((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  HWND button = pushButton ? focused : Item(IDC_DO_IT);
  if (::IsWindowEnabled(button)) ::SendMessageW(button, BM_CLICK, 0, 0);
}

void MainWindow::Browse() {
  std::wstring file(32768, L'\0');
  const std::wstring preset = kBrowsePreset;
  std::copy(preset.begin(), preset.end(), file.begin());
  const std::wstring initial = Wide(model_.BrowseInitialFolder());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = L"nm patches (*.pch)\0*.pch\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = initial.c_str();
  // The name need not exist: a folder opened and confirmed with the preset
  // name still in the field becomes the root.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  if (!::GetOpenFileNameW(&dialog)) return;
  file.resize(::lstrlenW(file.c_str()));
  ::SetWindowTextW(Item(IDC_EDIT_START_PATH), Wide(model_.BrowseChose(Utf8(file))).c_str());
}

void MainWindow::OpenResults() {
  results_.ShowResult(window_, app::TakeSearchResult(model_.Search()), app::TakeSimilarResult(model_.Search()),
                      model_.UsedReportFolder());
}

void MainWindow::SetItemText(int id, const std::string& text) { ::SetWindowTextW(Item(id), Wide(text).c_str()); }

void MainWindow::ShowStatus(const std::string& line) { SetLabelText(Item(IDC_LABEL_STATUS), Wide(line)); }

void MainWindow::ShowPair(const std::string& first, const std::string& second) {
  SetItemText(IDC_LABEL_FIRST, first);
  SetItemText(IDC_LABEL_SECOND, second);
}

void MainWindow::ShowProgress(const SearchProgress& progress) {
  HWND bar = Item(IDC_PROGRESS);
  const bool finding = progress.phase == SearchPhase::Finding;
  if (finding != marquee_) {
    // While patches are found nobody knows how many there will be.
    const LONG_PTR style = ::GetWindowLongPtrW(bar, GWL_STYLE);
    ::SetWindowLongPtrW(bar, GWL_STYLE, finding ? (style | PBS_MARQUEE) : (style & ~LONG_PTR{PBS_MARQUEE}));
    ::SendMessageW(bar, PBM_SETMARQUEE, finding ? TRUE : FALSE, 50);
    marquee_ = finding;
  }
  if (!finding) {
    const int total = 1000;
    const int done = progress.total == 0 ? total
                                         : static_cast<int>(static_cast<double>(total) *
                                                            static_cast<double>(progress.done) /
                                                            static_cast<double>(progress.total));
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(done), 0);
  }
}

void MainWindow::ShowRunning(bool running) {
  // "Do It !" and the group box with all it holds.
  for (const Control& control : Controls()) {
    if (control.inGroup || control.id == IDC_GROUP_FILTER || control.id == IDC_DO_IT)
      ::EnableWindow(Item(control.id), running ? FALSE : TRUE);
  }
  HWND bar = Item(IDC_PROGRESS);
  if (running) {
    ::EnableWindow(Item(IDC_RESULTS), FALSE);
    marquee_ = false;
    SearchProgress finding;
    ShowProgress(finding);
    ::ShowWindow(bar, SW_SHOW);
  } else {
    ::ShowWindow(bar, SW_HIDE);
    // Back where the next run starts; a message box returns the focus here.
    ::SetFocus(Item(IDC_DO_IT));
  }
}

bool MainWindow::AskToGoAhead(const std::string& question) {
  return MessageBoxOver(window_, Wide(question), kProgramName, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) == IDYES;
}

void MainWindow::ShowFailure(const std::string& message) {
  MessageBoxOver(window_, Wide(message), kProgramName, MB_OK | MB_ICONERROR);
}

// Results stays open while Undo has a move to put back, whatever the run found.
void MainWindow::RunEnded() {
  ::EnableWindow(Item(IDC_RESULTS), model_.HasResults() || results_.CanUndo() ? TRUE : FALSE);
}

}  // namespace pchdupes::win32
