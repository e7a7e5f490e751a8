#include "results_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "ask_folder.h"
#include "ask_mark_rules.h"
#include "base/paths.h"
#include "comparison_text.h"
#include "control_ids.h"
#include "find/walk.h"
#include "main_window_model.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/trash.h"
#include "report/report.h"
#include "report/visible_text.h"
#include "window_helpers.h"
#include "window_procedure.h"

namespace pchdupes::win32 {

namespace {

// What a workflow posts from its worker: a call to run on the window's
// thread (lParam a std::function<void()>*).
constexpr UINT kPostedMessage = WM_APP + 10;
// A mark changed: the rows of group wParam show it.
constexpr UINT kGroupChangedMessage = WM_APP + 13;

constexpr const wchar_t* kCaption = L"Duplicate patches";
constexpr const wchar_t* kProgramName = L"pchdupes-gui";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// The client area at first, and the room the rows below the tabs take, in
// pixels at 96 DPI.
constexpr SIZE kClient = {960, 680};
constexpr int kBottom = 132;
// The smallest client area that still shows both rows of buttons side by
// side and a few rows of the list.
constexpr SIZE kMinimumClient = {680, 440};

// Each column's width at 96 DPI and its alignment, by app::ResultColumn.
struct Column {
  int width;
  int format;
};
constexpr Column kColumns[] = {
    {250, LVCFMT_LEFT}, {250, LVCFMT_LEFT}, {100, LVCFMT_LEFT}, {80, LVCFMT_RIGHT},
    {130, LVCFMT_LEFT}, {150, LVCFMT_LEFT}, {140, LVCFMT_LEFT},
};
static_assert(std::size(kColumns) == app::kResultColumnCount);
static_assert(RESULTS_COLUMN_FOLDER == static_cast<int>(app::ResultColumn::Folder) &&
              RESULTS_COLUMN_CONTENT == static_cast<int>(app::ResultColumn::Content) &&
              RESULTS_COLUMN_REPORT == static_cast<int>(app::ResultColumn::Report));

// The controls that show on one tab only.
constexpr int kDuplicatesTab[] = {IDC_RESULTS_MODE, IDC_RESULTS_PATH_FILTER_LABEL, IDC_RESULTS_PATH_FILTER, IDC_RESULTS_SHOWN,
                                  IDC_RESULTS_LIST, IDC_RESULTS_COMPARE};
constexpr int kErrorsTab[] = {IDC_RESULTS_ERRORS_LABEL, IDC_RESULTS_ERRORS, IDC_RESULTS_UNREADABLE_LABEL,
                              IDC_RESULTS_UNREADABLE};


std::wstring WithLineBreaks(const std::string& text) {
  std::wstring wide;
  for (wchar_t c : Wide(text)) {
    if (c == L'\n') wide += L'\r';
    wide += c;
  }
  return wide;
}

// A folder's text cut short from the left to fit `width` pixels, so that
// the part nearest the file, which tells folders apart, stays in sight.
std::wstring ElidedFromTheLeft(HWND list, const std::wstring& text, int width) {
  HDC dc = ::GetDC(list);
  HGDIOBJ before = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
  const auto fits = [&](const std::wstring& candidate) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, candidate.c_str(), static_cast<int>(candidate.size()), &size);
    return size.cx <= width;
  };
  std::wstring shown = text;
  if (!fits(text)) {
    // The longest end of the text that fits behind the ellipsis.
    std::size_t low = 0, high = text.size();
    while (low < high) {
      const std::size_t cut = (low + high) / 2;
      if (fits(L"..." + text.substr(cut))) high = cut;
      else low = cut + 1;
    }
    shown = L"..." + text.substr(low);
  }
  ::SelectObject(dc, before);
  ::ReleaseDC(list, dc);
  return shown;
}

}  // namespace

ResultsWindow::ResultsWindow(HINSTANCE instance) : instance_(instance) {
  for (std::size_t t = 0; t < 2; ++t) {
    // Letter case is folded as the system folds it, for every script.
    tables_[t].Model().SetFold([](std::string_view path) {
      std::wstring wide = Wide(std::string(path));
      if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
      return Utf8(wide);
    });
    bindings_[t].window = this;
    bindings_[t].table = t;
    tables_[t].SetView(&bindings_[t]);
  }
  tabs_.SetView(this);
  const app::PostToWindow post = [this](std::function<void()> call) {
    auto* posted = new std::function<void()>(std::move(call));
    if (window_ == nullptr || !::PostMessageW(window_, kPostedMessage, 0, reinterpret_cast<LPARAM>(posted)))
      delete posted;
  };
  app::MoveWorkflowView& view = *this;
  for (std::size_t m = 0; m < std::size(tables_); ++m) {
    workflows_[m] = std::make_unique<app::MoveWorkflow>(tables_[m].Model(), view, post);
    workflows_[m]->SetJournalFolder(JoinPath(platform::UserDataFolder(app::kUserDataFolderName), "journals"));
  }
  // Variants are chosen among by hand.
  workflows_[1]->SetRulesOffered(false);
}

void ResultsWindow::TableBinding::RowsChanged() {
  if (window->window_ == nullptr) return;
  if (window->shown_ == table) {
    window->FillList();
    ::SetWindowTextW(window->Item(IDC_RESULTS_COMPARE), L"");
  }
  // The counts in the titles follow the lists.
  window->tabs_.Refresh();
  window->ShowTexts();
}

void ResultsWindow::TableBinding::GroupChanged(std::size_t group) {
  // Posted: the list may be amid a message of its own that asked for it.
  if (window->window_ != nullptr && window->shown_ == table)
    ::PostMessageW(window->window_, kGroupChangedMessage, group, 0);
}

app::ResultTable& ResultsWindow::TableOf(const app::ResultsModel& model) {
  return &model == &tables_[1].Model() ? tables_[1] : tables_[0];
}

ResultsWindow::~ResultsWindow() {
  for (auto& workflow : workflows_) {
    workflow->Stop();
    workflow->Wait();
  }
  // What the workers posted and the window did not run: never run now.
  MSG message;
  while (::PeekMessageW(&message, nullptr, kPostedMessage, kPostedMessage, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
  if (font_ != nullptr) ::DeleteObject(font_);
  if (fixedFont_ != nullptr) ::DeleteObject(fixedFont_);
}

bool ResultsWindow::Register(HINSTANCE instance) {
  return RegisterWindowClass(instance, PCHDUPES_RESULTS_CLASS, Procedure,
                             ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_PCHDUPES)));
}

bool ResultsWindow::TakesMessage(MSG& message) const {
  return window_ != nullptr && ::IsWindow(window_) && ::IsDialogMessageW(window_, &message);
}

bool ResultsWindow::Create(HWND owner) {
  dpi_ = DpiOf(owner);
  SIZE outer = OuterSize(kClient.cx, kClient.cy, kStyle, dpi_);
  int left = CW_USEDEFAULT, top = CW_USEDEFAULT;
  // At 200% the first size is taller than a full HD screen: the window
  // then takes the owner's monitor's work area instead of reaching past it.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    if (outer.cx > work.right - work.left || outer.cy > work.bottom - work.top) {
      outer.cx = std::min<LONG>(outer.cx, work.right - work.left);
      outer.cy = std::min<LONG>(outer.cy, work.bottom - work.top);
      left = work.left;
      top = work.top;
    }
  }
  window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, PCHDUPES_RESULTS_CLASS, kCaption, kStyle, left, top, outer.cx,
                              outer.cy, owner, nullptr, instance_, this);
  if (window_ == nullptr) return false;
  CreateControls();
  Layout();
  return true;
}

namespace {

// The comparison's font: columns of section names line up only in a fixed
// pitch.
HFONT CreateComparisonFont(UINT dpi) {
  LOGFONTW fixed{};
  fixed.lfHeight = -::MulDiv(9, static_cast<int>(dpi), 72);
  fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  ::lstrcpynW(fixed.lfFaceName, L"Courier New", LF_FACESIZE);
  return ::CreateFontIndirectW(&fixed);
}

}  // namespace

void ResultsWindow::CreateControls() {
  font_ = CreateDialogFont(8, dpi_);
  fixedFont_ = CreateComparisonFont(dpi_);

  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  constexpr DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD label = child | SS_LEFT | SS_NOPREFIX;
  // Creation order is the tab order; the places come with Layout.
  const std::vector<ControlSpec> controls = {
      {IDC_RESULTS_TABS, WC_TABCONTROLW, L"", child | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 0, 0},
      {IDC_RESULTS_MODE, L"STATIC", L"", label, 0, 0, 0, 0},
      {IDC_RESULTS_PATH_FILTER_LABEL, L"STATIC", L"&Filter:", child | SS_LEFT, 0, 0, 0, 0},
      {IDC_RESULTS_PATH_FILTER, L"EDIT", L"", child | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0},
      {IDC_RESULTS_SHOWN, L"STATIC", L"", label, 0, 0, 0, 0},
      {IDC_RESULTS_LIST, WC_LISTVIEWW, L"",
       child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_OWNERDATA, 0, 0, 0, 0},
      {IDC_RESULTS_COMPARE, L"EDIT", L"",
       child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
           ES_AUTOHSCROLL,
       0, 0, 0, 0},
      {IDC_RESULTS_ERRORS_LABEL, L"STATIC", L"Files that failed to load:", label, 0, 0, 0, 0},
      {IDC_RESULTS_ERRORS, L"LISTBOX", L"",
       child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 0, 0, 0, 0},
      {IDC_RESULTS_UNREADABLE_LABEL, L"STATIC", L"Folders that could not be read:", label, 0, 0, 0, 0},
      {IDC_RESULTS_UNREADABLE, L"LISTBOX", L"",
       child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0},
      {IDC_RESULTS_MARK_BY_RULE, L"BUTTON", L"&Mark by rule ...", button, 0, 0, 0, 0},
      {IDC_RESULTS_CLEAR_MARKS, L"BUTTON", L"Clear marks", button, 0, 0, 0, 0},
      {IDC_RESULTS_MOVE_TO_TRASH, L"BUTTON", L"Move to &Recycle Bin", button, 0, 0, 0, 0},
      {IDC_RESULTS_MOVE_TO_FOLDER, L"BUTTON", L"Move to f&older ...", button, 0, 0, 0, 0},
      {IDC_RESULTS_UNDO, L"BUTTON", L"&Undo", button, 0, 0, 0, 0},
      {IDC_RESULTS_STOP, L"BUTTON", L"&Stop", button & ~DWORD{WS_VISIBLE}, 0, 0, 0, 0},
      {IDC_RESULTS_PROGRESS, PROGRESS_CLASSW, L"", WS_CHILD | PBS_MARQUEE, 0, 0, 0, 0},
      {IDC_RESULTS_OPEN, L"BUTTON", L"O&pen", button, 0, 0, 0, 0},
      {IDC_RESULTS_SHOW_IN_EXPLORER, L"BUTTON", L"Show in &Explorer", button, 0, 0, 0, 0},
      {IDC_RESULTS_COPY_PATH, L"BUTTON", L"&Copy path", button, 0, 0, 0, 0},
      {IDC_RESULTS_OPEN_REPORTS, L"BUTTON", L"Open report fol&der", button, 0, 0, 0, 0},
      {IDC_RESULTS_CLOSE, L"BUTTON", L"Close", button, 0, 0, 0, 0},
      {IDC_RESULTS_TOTALS, L"STATIC", L"", label, 0, 0, 0, 0},
      {IDC_RESULTS_REPORTS, L"STATIC", L"", label | SS_PATHELLIPSIS, 0, 0, 0, 0},
      {IDC_RESULTS_STATUS, L"STATIC", L"", label | SS_ENDELLIPSIS, 0, 0, 0, 0},
  };
  win32::CreateControls(window_, instance_, controls, dpi_, font_);
  AddWholeTextTip(Item(IDC_RESULTS_STATUS));
  // The tab control lies under the controls it holds.
  ::SetWindowPos(Item(IDC_RESULTS_TABS), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SendMessageW(Item(IDC_RESULTS_COMPARE), WM_SETFONT, reinterpret_cast<WPARAM>(fixedFont_), FALSE);

  HWND list = Item(IDC_RESULTS_LIST);
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
  // The list holds no rows: each row's texts and box are asked for when it
  // is drawn, so that a result of any size fills and filters at once.
  ::SendMessageW(list, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
  ::SetWindowSubclass(list, ListProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
  for (int column = 0; column < app::kResultColumnCount; ++column) {
    const std::wstring text = Wide(table_->Heading(static_cast<app::ResultColumn>(column)));
    LVCOLUMNW heading{};
    heading.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    heading.fmt = kColumns[column].format;
    heading.cx = Scale(kColumns[column].width, dpi_);
    heading.pszText = const_cast<wchar_t*>(text.c_str());
    heading.iSubItem = column;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
  }
  ::SendMessageW(Item(IDC_RESULTS_PROGRESS), PBM_SETRANGE32, 0, 1000);
}

void ResultsWindow::Layout() {
  RECT client;
  ::GetClientRect(window_, &client);
  const auto s = [this](int pixels) { return Scale(pixels, dpi_); };
  const int width = client.right, height = client.bottom;
  const auto place = [this](int id, int left, int top, int w, int h) {
    ::SetWindowPos(Item(id), nullptr, left, top, std::max(w, 0), std::max(h, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  RECT tabs{s(8), s(8), width - s(8), height - s(kBottom)};
  place(IDC_RESULTS_TABS, tabs.left, tabs.top, tabs.right - tabs.left, tabs.bottom - tabs.top);
  RECT inside = tabs;
  ::SendMessageW(Item(IDC_RESULTS_TABS), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inside));
  const int left = inside.left + s(4), right = inside.right - s(4);
  const int innerWidth = right - left;
  int top = inside.top + s(4);

  place(IDC_RESULTS_MODE, left, top, innerWidth, s(26));
  top += s(30);
  place(IDC_RESULTS_PATH_FILTER_LABEL, left, top + s(3), s(40), s(16));
  place(IDC_RESULTS_PATH_FILTER, left + s(44), top, innerWidth - s(44) - s(180), s(21));
  place(IDC_RESULTS_SHOWN, right - s(170), top + s(3), s(170), s(16));
  top += s(27);
  const int room = inside.bottom - s(4) - top;
  const int listHeight = room * 3 / 5;
  place(IDC_RESULTS_LIST, left, top, innerWidth, listHeight);
  place(IDC_RESULTS_COMPARE, left, top + listHeight + s(4), innerWidth, room - listHeight - s(4));

  int errorsTop = inside.top + s(4);
  const int errorsRoom = inside.bottom - s(4) - errorsTop - s(40);
  place(IDC_RESULTS_ERRORS_LABEL, left, errorsTop, innerWidth, s(16));
  place(IDC_RESULTS_ERRORS, left, errorsTop + s(18), innerWidth, errorsRoom * 3 / 5);
  errorsTop += s(18) + errorsRoom * 3 / 5 + s(4);
  place(IDC_RESULTS_UNREADABLE_LABEL, left, errorsTop, innerWidth, s(16));
  place(IDC_RESULTS_UNREADABLE, left, errorsTop + s(18), innerWidth, inside.bottom - s(4) - errorsTop - s(18));

  // Two rows of buttons, then the totals, the reports and the status line.
  int x = s(8);
  const int row1 = height - s(kBottom) + s(8), row2 = row1 + s(31);
  // Each at least as wide as its text, in whatever face the system gave.
  const auto button = [&](int id, int w, int y) {
    const int fitted = std::max(s(w), TextWidth(Item(id), font_) + s(16));
    place(id, x, y, fitted, s(25));
    x += fitted + s(6);
  };
  button(IDC_RESULTS_MARK_BY_RULE, 110, row1);
  button(IDC_RESULTS_CLEAR_MARKS, 90, row1);
  button(IDC_RESULTS_MOVE_TO_TRASH, 130, row1);
  button(IDC_RESULTS_MOVE_TO_FOLDER, 120, row1);
  button(IDC_RESULTS_UNDO, 75, row1);
  button(IDC_RESULTS_STOP, 75, row1);
  place(IDC_RESULTS_PROGRESS, x, row1 + s(6), width - s(8) - x, s(14));
  x = s(8);
  button(IDC_RESULTS_OPEN, 75, row2);
  button(IDC_RESULTS_SHOW_IN_EXPLORER, 120, row2);
  button(IDC_RESULTS_COPY_PATH, 90, row2);
  button(IDC_RESULTS_OPEN_REPORTS, 120, row2);
  place(IDC_RESULTS_CLOSE, width - s(8) - s(75), row2, s(75), s(25));
  const int lines = row2 + s(31);
  place(IDC_RESULTS_TOTALS, s(8), lines, width - s(16), s(16));
  place(IDC_RESULTS_REPORTS, s(8), lines + s(18), width - s(16), s(16));
  place(IDC_RESULTS_STATUS, s(8), lines + s(36), width - s(16), s(16));
  ::InvalidateRect(window_, nullptr, TRUE);
}

void ResultsWindow::ShowTab(app::ResultTab tab) {
  tab_ = tab;
  const auto at = std::find(tabList_.begin(), tabList_.end(), tab);
  ::SendMessageW(Item(IDC_RESULTS_TABS), TCM_SETCURSEL, static_cast<WPARAM>(at - tabList_.begin()), 0);
  const bool errors = tab == app::ResultTab::Errors;
  if (!errors) ShowGroupsOf(tab == app::ResultTab::Similar ? 1 : 0);
  for (int id : kDuplicatesTab) ::ShowWindow(Item(id), errors ? SW_HIDE : SW_SHOW);
  for (int id : kErrorsTab) ::ShowWindow(Item(id), errors ? SW_SHOW : SW_HIDE);
  // Variants are not copies: a rule that keeps one of five versions would
  // choose by dates or paths among patches that sound different, so they
  // are marked by hand.
  ::ShowWindow(Item(IDC_RESULTS_MARK_BY_RULE), tab == app::ResultTab::Similar ? SW_HIDE : SW_SHOW);
  ShowTexts();
}

void ResultsWindow::ShowTabs(const std::vector<app::ResultTab>& tabs, const std::vector<std::string>& titles) {
  HWND control = Item(IDC_RESULTS_TABS);
  if (tabs == tabList_ && titles == tabTitles_) return;
  tabTitles_ = titles;
  if (tabs != tabList_) {
    tabList_ = tabs;
    ::SendMessageW(control, TCM_DELETEALLITEMS, 0, 0);
    for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<wchar_t*>(L"");
      ::SendMessageW(control, TCM_INSERTITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
    }
    const auto at = std::find(tabList_.begin(), tabList_.end(), tab_);
    if (at != tabList_.end())
      ::SendMessageW(control, TCM_SETCURSEL, static_cast<WPARAM>(at - tabList_.begin()), 0);
    else
      ShowTab(tabList_.front());
  }
  for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
    std::wstring title = Wide(titles[tab]);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    ::SendMessageW(control, TCM_SETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
  }
  // A shorter title leaves the end of the longer one it replaced drawn
  // beside the tabs unless the whole strip is painted again.
  ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void ResultsWindow::ShowGroupsOf(std::size_t table) {
  const bool wasSimilar = ShowsSimilar();
  shown_ = table;
  table_ = &tables_[table];
  model_ = &table_->Model();
  HWND list = Item(IDC_RESULTS_LIST);
  if (wasSimilar != ShowsSimilar()) {
    for (const app::ResultColumn column : {app::ResultColumn::Content, app::ResultColumn::Report}) {
      const std::wstring text = Wide(table_->Heading(column));
      LVCOLUMNW heading{};
      heading.mask = LVCF_TEXT;
      heading.pszText = const_cast<wchar_t*>(text.c_str());
      ::SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
    }
  }
  // Each list keeps its own sort.
  ShowSortArrows();
  // Each list keeps its own path filter.
  filling_ = true;
  ::SetWindowTextW(Item(IDC_RESULTS_PATH_FILTER), Wide(model_->PathFilter()).c_str());
  filling_ = false;
  FillList();
  ::SetWindowTextW(Item(IDC_RESULTS_COMPARE), L"");
  ShowTexts();
}

void ResultsWindow::ShowResult(HWND owner, app::SearchResult result, app::SearchResult similar,
                               const std::string& reportFolder) {
  if (window_ == nullptr && !Create(owner)) return;
  reportFolder_ = reportFolder;
  // The path filters were meant for the last result and would hide parts
  // of this one: the tables start without.
  tables_[0].SetResult(result.groups, result.sections);
  tables_[1].SetResult(similar.groups, similar.sections);
  tabs_.SetResult(result, similar);

  HWND errors = Item(IDC_RESULTS_ERRORS);
  ::SendMessageW(errors, LB_RESETCONTENT, 0, 0);
  for (const TFailure& reason : result.errorReasons)
    ::SendMessageW(errors, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(VisibleText(reason.Message())).c_str()));
  HWND unreadable = Item(IDC_RESULTS_UNREADABLE);
  ::SendMessageW(unreadable, LB_RESETCONTENT, 0, 0);
  for (const std::string& folder : result.unreadableFolders)
    ::SendMessageW(unreadable, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(VisibleText(folder)).c_str()));
  const app::ResultTab first = tabs_.First();
  ShowTab(first);
  ::SetWindowTextW(Item(IDC_RESULTS_COMPARE), L"");
  Say({});
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::SetForegroundWindow(window_);
  ::SetFocus(Item(first == app::ResultTab::Errors ? IDC_RESULTS_ERRORS : IDC_RESULTS_LIST));
}

void ResultsWindow::ShowTexts() {
  if (window_ == nullptr) return;
  ::SetWindowTextW(Item(IDC_RESULTS_MODE), Wide(tabs_.ModeText(ShowsSimilar() ? app::ResultTab::Similar
                                                                               : app::ResultTab::Duplicates))
                                               .c_str());
  ::SetWindowTextW(Item(IDC_RESULTS_TOTALS), Wide(tabs_.TotalsText()).c_str());
  const std::string reports = "Reports (" + std::string(kOutFileName) + ", " + std::string(kDumpFileName) + ", " +
                              std::string(kErrorsFileName) + ") are in: " + VisibleText(reportFolder_);
  ::SetWindowTextW(Item(IDC_RESULTS_REPORTS), Wide(reports).c_str());
  ::SetWindowTextW(Item(IDC_RESULTS_SHOWN), Wide(model_->ShownCountText()).c_str());
  UpdateButtons();
}

void ResultsWindow::UpdateButtons() {
  const bool marked = model_->MarkedCount() > 0;
  const bool member = CurrentMember() >= 0;
  const auto enable = [this](int id, bool on) { ::EnableWindow(Item(id), on ? TRUE : FALSE); };
  enable(IDC_RESULTS_MARK_BY_RULE, !running_ && Workflow().CanMarkByRule());
  enable(IDC_RESULTS_CLEAR_MARKS, !running_ && marked);
  enable(IDC_RESULTS_MOVE_TO_TRASH, !running_ && marked);
  enable(IDC_RESULTS_MOVE_TO_FOLDER, !running_ && marked);
  enable(IDC_RESULTS_UNDO, !running_ && Workflow().CanUndo());
  enable(IDC_RESULTS_OPEN, member);
  enable(IDC_RESULTS_SHOW_IN_EXPLORER, member);
  enable(IDC_RESULTS_COPY_PATH, member);
  // While patches move, the list is not to be changed under the move.
  enable(IDC_RESULTS_LIST, !running_);
  enable(IDC_RESULTS_PATH_FILTER, !running_);
  ::ShowWindow(Item(IDC_RESULTS_STOP), running_ ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Item(IDC_RESULTS_PROGRESS), running_ ? SW_SHOW : SW_HIDE);
}

void ResultsWindow::FillList() {
  HWND list = Item(IDC_RESULTS_LIST);
  filling_ = true;
  // The selection is of rows, which now hold other patches.
  LVITEMW cleared{};
  cleared.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&cleared));
  ::SendMessageW(list, LVM_SETITEMCOUNT, table_->Rows().size(), 0);
  filling_ = false;
  UpdateAllRows();
  ::SetWindowTextW(Item(IDC_RESULTS_SHOWN), Wide(model_->ShownCountText()).c_str());
}

void ResultsWindow::SortBy(int column) {
  table_->SortByClick(static_cast<app::ResultColumn>(column));
  ShowSortArrows();
}

void ResultsWindow::ShowSortArrows() {
  const int sorted = table_->SortColumn() ? static_cast<int>(*table_->SortColumn()) : -1;
  HWND heading = reinterpret_cast<HWND>(::SendMessageW(Item(IDC_RESULTS_LIST), LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(::SendMessageW(heading, HDM_GETITEMCOUNT, 0, 0));
  for (int c = 0; c < columns; ++c) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    ::SendMessageW(heading, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (c == sorted) item.fmt |= table_->SortAscending() ? HDF_SORTUP : HDF_SORTDOWN;
    ::SendMessageW(heading, HDM_SETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
  }
}

void ResultsWindow::UpdateGroup(std::size_t group) {
  const int first = table_->FlatRowOfGroup(group);
  if (first < 0) return;
  const int last = first + static_cast<int>(model_->Groups().GroupSize(group));
  ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_REDRAWITEMS, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
}

void ResultsWindow::UpdateAllRows() {
  ::InvalidateRect(Item(IDC_RESULTS_LIST), nullptr, TRUE);
  UpdateButtons();
}

bool ResultsWindow::SetMarkOnRow(int row, bool mark) {
  const long long member = MemberOnRow(row);
  // A group row has no box to tick; a move in progress owns the marks.
  if (member < 0 || running_) return false;
  const auto at = static_cast<std::size_t>(member);
  if (model_->IsMarked(at) == mark) return true;
  const std::string why = table_->Tick(at, mark);
  Say(why);
  return why.empty();
}

LRESULT CALLBACK ResultsWindow::ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR self) {
  // A box set from outside (a test robot, an assistive tool) through the
  // list's own message: the list keeps no boxes, so the mark goes to the
  // model, and what else the message sets to the list.
  if (message == LVM_SETITEMSTATE && lParam != 0 && static_cast<int>(wParam) >= 0) {
    LVITEMW item = *reinterpret_cast<const LVITEMW*>(lParam);
    if ((item.stateMask & LVIS_STATEIMAGEMASK) != 0) {
      auto* window = reinterpret_cast<ResultsWindow*>(self);
      const bool mark = ((item.state & LVIS_STATEIMAGEMASK) >> 12) == 2;
      const bool shown = window->SetMarkOnRow(static_cast<int>(wParam), mark);
      item.stateMask &= ~UINT{LVIS_STATEIMAGEMASK};
      if (item.stateMask != 0) ::DefSubclassProc(list, message, wParam, reinterpret_cast<LPARAM>(&item));
      return shown ? TRUE : FALSE;
    }
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(list, ListProcedure, 0);
  return ::DefSubclassProc(list, message, wParam, lParam);
}

void ResultsWindow::ToggleMarkOnRow(int row) {
  const long long member = MemberOnRow(row);
  if (member >= 0) SetMarkOnRow(row, !model_->IsMarked(static_cast<std::size_t>(member)));
}

long long ResultsWindow::MemberOnRow(int row) const {
  const std::vector<app::ResultRow>& rows = table_->Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return -1;
  const app::ResultRow& at = rows[static_cast<std::size_t>(row)];
  return at.group ? -1 : static_cast<long long>(at.index);
}

long long ResultsWindow::CurrentMember() const {
  if (window_ == nullptr) return -1;
  const int row = static_cast<int>(
      ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return MemberOnRow(row);
}

void ResultsWindow::CompareCurrent() {
  const long long member = CurrentMember();
  const std::wstring text =
      member < 0 ? std::wstring()
                 : WithLineBreaks(table_->ComparisonFor({false, static_cast<std::size_t>(member)}));
  ::SetWindowTextW(Item(IDC_RESULTS_COMPARE), text.c_str());
  ::RedrawWindow(Item(IDC_RESULTS_COMPARE), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

std::wstring ResultsWindow::CellText(int row, int column) const {
  const app::ResultRow& at = table_->Rows()[static_cast<std::size_t>(row)];
  const auto id = static_cast<app::ResultColumn>(column);
  std::wstring text = Wide(table_->Text(at, id));
  // The list draws no tree: members are set in under their group.
  if (!at.group && id == app::ResultColumn::Patch) return L"    " + text;
  if (id == app::ResultColumn::Folder) {
    const int width = static_cast<int>(
        ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    return ElidedFromTheLeft(Item(IDC_RESULTS_LIST), text, width - Scale(12, dpi_));
  }
  return text;
}

LRESULT CALLBACK ResultsWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowObject(window, message, lParam, &ResultsWindow::window_);
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return HandleShowingFailure(window, kProgramName, [&] { return self->Handle(message, wParam, lParam); });
}

LRESULT ResultsWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return Notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      SIZE smallest = OuterSize(kMinimumClient.cx, kMinimumClient.cy, kStyle, dpi_);
      // Never more than the monitor holds, or the window could not be placed.
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      if (::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        smallest.cx = std::min<LONG>(smallest.cx, monitor.rcWork.right - monitor.rcWork.left);
        smallest.cy = std::min<LONG>(smallest.cy, monitor.rcWork.bottom - monitor.rcWork.top);
      }
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{smallest.cx, smallest.cy};
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == Item(IDC_RESULTS_COMPARE)) break;
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case kPostedMessage: {
      const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
      (*call)();
      return 0;
    }
    case kGroupChangedMessage:
      UpdateGroup(static_cast<std::size_t>(wParam));
      UpdateButtons();
      return 0;
    case 0x02E0:  // WM_DPICHANGED
    {
      dpi_ = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      HFONT font = CreateDialogFont(8, dpi_);
      for (HWND item = ::GetWindow(window_, GW_CHILD); item != nullptr; item = ::GetWindow(item, GW_HWNDNEXT))
        if (item != Item(IDC_RESULTS_COMPARE)) ::SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      if (font_ != nullptr) ::DeleteObject(font_);
      font_ = font;
      HFONT fixed = CreateComparisonFont(dpi_);
      ::SendMessageW(Item(IDC_RESULTS_COMPARE), WM_SETFONT, reinterpret_cast<WPARAM>(fixed), TRUE);
      if (fixedFont_ != nullptr) ::DeleteObject(fixedFont_);
      fixedFont_ = fixed;
      // The columns keep their share of the list.
      for (int column = 0; column < app::kResultColumnCount; ++column)
        ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                       Scale(kColumns[column].width, dpi_));
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // Hidden, not gone: Undo stays at hand for "Results ..." to open again.
      ::ShowWindow(window_, SW_HIDE);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

void ResultsWindow::Command(int id, int code) {
  if (id == IDC_RESULTS_PATH_FILTER) {
    if (code == EN_CHANGE && !filling_) table_->SetPathFilter(Utf8(WindowText(Item(IDC_RESULTS_PATH_FILTER))));
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_RESULTS_MARK_BY_RULE: Workflow().MarkByRule(); break;
    case IDC_RESULTS_CLEAR_MARKS: Workflow().ClearMarks(); break;
    case IDC_RESULTS_MOVE_TO_TRASH: Workflow().MoveToTrash(); break;
    case IDC_RESULTS_MOVE_TO_FOLDER: Workflow().MoveToFolder(); break;
    case IDC_RESULTS_UNDO: Workflow().Undo(); break;
    case IDC_RESULTS_STOP:
      for (auto& workflow : workflows_) workflow->Stop();
      break;
    case IDC_RESULTS_OPEN: OpenCurrent(); break;
    case IDC_RESULTS_SHOW_IN_EXPLORER: ShowCurrentInExplorer(); break;
    case IDC_RESULTS_COPY_PATH: CopyCurrentPath(); break;
    case IDC_RESULTS_OPEN_REPORTS: {
      const auto opened = reinterpret_cast<INT_PTR>(
          ::ShellExecuteW(window_, L"open", Wide(reportFolder_).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
      Say((opened > 32 ? "Opened the report folder " : "Windows could not open the report folder ") +
          VisibleText(reportFolder_) + ".");
      break;
    }
    case IDC_RESULTS_CLOSE:
    case IDCANCEL: ::ShowWindow(window_, SW_HIDE); break;
    default: break;
  }
}

LRESULT ResultsWindow::Notify(const NMHDR& header) {
  // While patches move, the list stays the one whose marks they are.
  if (header.idFrom == IDC_RESULTS_TABS && header.code == TCN_SELCHANGING) return running_ ? TRUE : FALSE;
  if (header.idFrom == IDC_RESULTS_TABS && header.code == TCN_SELCHANGE) {
    const auto at = static_cast<std::size_t>(::SendMessageW(Item(IDC_RESULTS_TABS), TCM_GETCURSEL, 0, 0));
    if (at < tabList_.size()) ShowTab(tabList_[at]);
    return 0;
  }
  if (header.idFrom == IDC_RESULTS_LIST) ShowListNotice(header);
  return 0;
}

void ResultsWindow::FillCell(LVITEMW& item) const {
  if (item.iItem < 0 || item.iItem >= static_cast<int>(table_->Rows().size())) return;
  const app::ResultRow& row = table_->Rows()[static_cast<std::size_t>(item.iItem)];
  if ((item.mask & LVIF_STATE) != 0) {
    // A group row has no box; a member's is checked when it is to move.
    const UINT image = !table_->Tickable(row) ? 0 : table_->Ticked(row) ? 2 : 1;
    item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image);
    item.stateMask |= LVIS_STATEIMAGEMASK;
  }
  if ((item.mask & LVIF_TEXT) != 0 && item.cchTextMax > 0)
    ::lstrcpynW(item.pszText, CellText(item.iItem, item.iSubItem).c_str(), item.cchTextMax);
}

void ResultsWindow::ShowListNotice(const NMHDR& header) {
  HWND list = Item(IDC_RESULTS_LIST);
  const int rows = static_cast<int>(table_->Rows().size());
  switch (header.code) {
    case LVN_GETDISPINFOW: FillCell(reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))->item); return;
    case LVN_GETINFOTIPW: {
      auto& tip = *reinterpret_cast<NMLVGETINFOTIPW*>(const_cast<NMHDR*>(&header));
      if (tip.iItem < 0 || tip.iItem >= rows || tip.cchTextMax <= 0) return;
      const std::wstring text = Wide(table_->Tip(table_->Rows()[static_cast<std::size_t>(tip.iItem)],
                                                 static_cast<app::ResultColumn>(tip.iSubItem)));
      ::lstrcpynW(tip.pszText, text.c_str(), tip.cchTextMax);
      return;
    }
    case NM_CLICK: {
      // The list keeps no boxes, so a click on one is turned into a mark here.
      LVHITTESTINFO hit{};
      hit.pt = reinterpret_cast<const NMITEMACTIVATE*>(&header)->ptAction;
      ::SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) != 0) ToggleMarkOnRow(hit.iItem);
      return;
    }
    case LVN_COLUMNCLICK: SortBy(reinterpret_cast<const NMLISTVIEW*>(&header)->iSubItem); return;
    // A double click opens the patch, as Explorer does.
    case NM_DBLCLK: OpenCurrent(); return;
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<const NMLVKEYDOWN*>(&header)->wVKey;
      // Ctrl+C copies the selected patch's whole path; Space ticks or
      // clears the selected patch's box.
      if (key == 'C' && (::GetKeyState(VK_CONTROL) & 0x8000) != 0) CopyCurrentPath();
      if (key == VK_SPACE)
        ToggleMarkOnRow(static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
      return;
    }
    case LVN_ITEMCHANGED: {
      const auto& change = *reinterpret_cast<const NMLISTVIEW*>(&header);
      if (!filling_ && (change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_SELECTED) != 0) {
        CompareCurrent();
        UpdateButtons();
      }
      return;
    }
    default: return;
  }
}

void ResultsWindow::ShowRunning(bool running) {
  running_ = running;
  HWND bar = Item(IDC_RESULTS_PROGRESS);
  if (running) {
    ::SetWindowLongPtrW(bar, GWL_STYLE, ::GetWindowLongPtrW(bar, GWL_STYLE) | PBS_MARQUEE);
    ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, 50);
  } else {
    ::SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
  }
  UpdateButtons();
  if (running) return;
  // The button pressed was disabled while the work ran, which took the
  // focus with it: without a focus, Tab and Escape do nothing. (A window
  // the user went to meanwhile keeps its own.)
  HWND focus = ::GetFocus();
  if (::GetActiveWindow() == window_ && (focus == nullptr || !::IsChild(window_, focus) || !::IsWindowEnabled(focus)))
    ::SetFocus(Item(IDC_RESULTS_LIST));
}

void ResultsWindow::ShowProgress(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return;
  HWND bar = Item(IDC_RESULTS_PROGRESS);
  ::SetWindowLongPtrW(bar, GWL_STYLE, ::GetWindowLongPtrW(bar, GWL_STYLE) & ~LONG_PTR{PBS_MARQUEE});
  ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(done * 1000 / total), 0);
}

// Every row is drawn again at once: a message per group would overrun the
// window's queue on a large list.
void ResultsWindow::MarksChanged() { UpdateAllRows(); }

// Either list may have changed: its rows, the tab titles and the texts
// follow.
void ResultsWindow::ListChanged() {
  for (app::ResultTable& table : tables_) table.Refresh();
}

void ResultsWindow::ShowProblems(const app::ActionEnd& end) {
  std::string listed = end.headline + ":\n";
  for (const std::string& line : end.listed) listed += "\n" + line;
  MessageBoxOver(window_, Wide(end.status + "\n\n" + listed), Wide(end.title).c_str(), MB_OK | MB_ICONWARNING);
}

std::optional<app::MarkRules> ResultsWindow::AskMarkRules(const app::MarkRules& current) {
  return win32::AskMarkRules(instance_, window_, current);
}

std::optional<std::string> ResultsWindow::AskFolder(const std::string& startIn, const std::string& offer) {
  return win32::AskFolder(instance_, window_, L"Move the marked patches into", offer, startIn);
}

bool ResultsWindow::AskToGoAhead(const std::string& caption, const std::string& question) {
  return MessageBoxOver(window_, Wide(question), Wide(caption).c_str(),
                        MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDOK;
}

app::MoveAnswer ResultsWindow::AskToMove(const app::MoveQuestionText& asked) {
  const std::wstring question = Wide(asked.question), details = Wide(asked.details);
  const std::wstring caption = Wide(asked.caption);
  const std::wstring moveAll = Wide(asked.moveAll), moveShown = Wide(asked.moveShown);
  constexpr int kMoveShown = 100;
  std::vector<TASKDIALOG_BUTTON> buttons = {{IDYES, moveAll.c_str()}};
  if (!asked.moveShown.empty()) buttons.push_back({kMoveShown, moveShown.c_str()});
  TASKDIALOGCONFIG confirm{};
  confirm.cbSize = sizeof confirm;
  confirm.hwndParent = window_;
  confirm.hInstance = instance_;
  confirm.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  confirm.dwCommonButtons = TDCBF_CANCEL_BUTTON;
  confirm.pszWindowTitle = caption.c_str();
  confirm.pszMainIcon = TD_INFORMATION_ICON;
  confirm.pszMainInstruction = question.c_str();
  confirm.pszContent = details.c_str();
  confirm.cButtons = static_cast<UINT>(buttons.size());
  confirm.pButtons = buttons.data();
  confirm.nDefaultButton = IDCANCEL;
  int pressed = IDCANCEL;
  if (FAILED(::TaskDialogIndirect(&confirm, &pressed, nullptr, nullptr))) {
    // Without the task dialog (an older comctl32): a plain question.
    pressed = MessageBoxOver(window_, question + L"\n\n" + details, caption.c_str(),
                             MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDOK
                  ? IDYES
                  : IDCANCEL;
  }
  if (pressed == kMoveShown) return app::MoveAnswer::ShownOnly;
  return pressed == IDYES ? app::MoveAnswer::All : app::MoveAnswer::Cancel;
}

void ResultsWindow::Say(const std::string& message) {
  if (window_ != nullptr) SetLabelText(Item(IDC_RESULTS_STATUS), Wide(message));
}

std::optional<std::string> ResultsWindow::CurrentPatchOnDisk() {
  const long long member = CurrentMember();
  if (member < 0) return std::nullopt;
  const std::string& path = model_->Groups().members[static_cast<std::size_t>(member)];
  if (!platform::Status(path).exists) {
    Say(VisibleText(path) + " is no longer there: it was moved or deleted after the run.");
    return std::nullopt;
  }
  return path;
}

void ResultsWindow::OpenCurrent() {
  const std::optional<std::string> path = CurrentPatchOnDisk();
  if (!path) return;
  const auto opened = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(window_, L"open", Wide(*path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  Say((opened > 32 ? "Opened " : "Windows has no program to open ") + VisibleText(*path) + ".");
}

void ResultsWindow::ShowCurrentInExplorer() {
  const std::optional<std::string> path = CurrentPatchOnDisk();
  if (!path) return;
  const std::wstring select = L"/select,\"" + Wide(platform::AbsolutePath(*path)) + L"\"";
  const auto opened = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(window_, L"open", L"explorer.exe", select.c_str(), nullptr, SW_SHOWNORMAL));
  Say((opened > 32 ? "Showed " : "Explorer could not show ") + VisibleText(*path) + ".");
}

void ResultsWindow::CopyCurrentPath() {
  const long long member = CurrentMember();
  if (member < 0) return;
  const std::wstring path = Wide(platform::AbsolutePath(model_->Groups().members[static_cast<std::size_t>(member)]));
  if (!::OpenClipboard(window_)) {
    Say("The clipboard is in use by another program.");
    return;
  }
  ::EmptyClipboard();
  const std::size_t bytes = (path.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool copied = false;
  if (memory != nullptr) {
    std::memcpy(::GlobalLock(memory), path.c_str(), bytes);
    ::GlobalUnlock(memory);
    copied = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!copied) ::GlobalFree(memory);
  }
  ::CloseClipboard();
  Say(copied ? "Copied " + Utf8(path) + " to the clipboard." : std::string("The path could not be copied."));
}

}  // namespace pchdupes::win32
