#include "results_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>

#include "ask_folder.h"
#include "ask_mark_rules.h"
#include "base/paths.h"
#include "comparison_text.h"
#include "control_ids.h"
#include "failure_text.h"
#include "base/search_observer.h"
#include "main_window_model.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/trash.h"
#include "read/section_words.h"
#include "report/report.h"
#include "report/visible_text.h"
#include "resolve/journal.h"
#include "window_helpers.h"
#include "window_procedure.h"

namespace pchdupes::win32 {

namespace {

// What the worker posts: a status line (lParam a std::string*), the
// progress (wParam done, lParam total), the end of the run.
constexpr UINT kStatusMessage = WM_APP + 10;
constexpr UINT kProgressMessage = WM_APP + 11;
constexpr UINT kFinishedMessage = WM_APP + 12;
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
// The most problems a summary lists; the rest are counted.
constexpr std::size_t kListedProblems = 20;

struct Column {
  const wchar_t* heading;
  int width;
  int format;
};
constexpr Column kColumns[] = {
    {L"Group / patch (checked: to move)", 250, LVCFMT_LEFT}, {L"Keep", 100, LVCFMT_LEFT},
    {L"Size", 80, LVCFMT_RIGHT},          {L"Modified", 130, LVCFMT_LEFT},
    {L"Folder", 250, LVCFMT_LEFT},        {L"Same as kept", 140, LVCFMT_LEFT},
};
// On the Similar tab the last column says how the member stands to the
// file the search read, and one more the member's distance to its group's
// first patch.
constexpr const wchar_t* kSimilarContentHeading = L"Since the search";
constexpr Column kDistanceColumn = {L"Lines from the first", 130, LVCFMT_LEFT};
constexpr int kSimilarContentWidth = 160;

// The controls that show on one tab only.
constexpr int kDuplicatesTab[] = {IDC_RESULTS_MODE, IDC_RESULTS_FILTER_LABEL, IDC_RESULTS_FILTER, IDC_RESULTS_SHOWN,
                                  IDC_RESULTS_LIST, IDC_RESULTS_COMPARE};
constexpr int kErrorsTab[] = {IDC_RESULTS_ERRORS_LABEL, IDC_RESULTS_ERRORS, IDC_RESULTS_UNREADABLE_LABEL,
                              IDC_RESULTS_UNREADABLE};

// A path's last part, and everything before it.
std::string FileNameOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}
std::string FolderOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string(".") : path.substr(0, at);
}

// The folder offered for a move: the root's parent as a full path. Cutting
// the root's text at its last separator would leave "C:" for "C:\coll",
// which names the current folder of drive C, not its root.
std::string MoveFolderToOffer(const std::string& root) {
  return ParentFolder(platform::AbsoluteFrom(platform::CurrentDirectory(), root));
}

// The local time of a modification, as the Linux window writes it.
std::wstring TimeText(std::int64_t nsSince1970) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(nsSince1970 / 100) + 116444736000000000ULL;
  FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal{}, local{};
  if (!::FileTimeToSystemTime(&utc, &universal) || !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return {};
  wchar_t text[32];
  ::wsprintfW(text, L"%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
              local.wMinute, local.wSecond);
  return text;
}

// The line above the Similar tab's list: what its groups are, and how the
// variants are moved.
std::string SimilarModeText(const app::SearchResult& similar, std::size_t groups) {
  if (similar.outdated) return "The patch list has changed since the search. Search again to see its similar patches.";
  const std::size_t limit = similar.groups.similarLines;
  if (limit == 0)
    return "The last search did not look for similar patches. Undo puts back those moved from an earlier one.";
  std::string text = "Patches within " + std::string(limit == 1 ? "1 line" : std::to_string(limit) + " lines") +
                     " of another in their group; copies count once. Mark by hand the ones to move: each moves "
                     "only while it is still the file the search read.";
  if (groups == 0) text += " No similar patches were found.";
  if (similar.aborted) text = "The search was stopped before it finished; the list may be incomplete. " + text;
  return text;
}

std::wstring WithLineBreaks(const std::string& text) {
  std::wstring wide;
  for (wchar_t c : Wide(text)) {
    if (c == L'\n') wide += L'\r';
    wide += c;
  }
  return wide;
}

// Posts what a move or undo reports, made on the worker, to the window.
class Forwarder : public SearchObserver {
public:
  explicit Forwarder(HWND window) : window_(window) {}
  void Status(std::string_view line) override {
    auto* posted = new std::string(line);
    if (!::PostMessageW(window_, kStatusMessage, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
  }
  void Progress(const SearchProgress& progress) override {
    ::PostMessageW(window_, kProgressMessage, static_cast<WPARAM>(progress.done), static_cast<LPARAM>(progress.total));
  }

private:
  HWND window_;
};

}  // namespace

ResultsWindow::ResultsWindow(HINSTANCE instance) : instance_(instance) {
  // Letter case is folded as the system folds it, for every script.
  for (app::ResultsModel& model : models_)
    model.SetFold([](std::string_view path) {
      std::wstring wide = Wide(std::string(path));
      if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
      return Utf8(wide);
    });
}

ResultsWindow::~ResultsWindow() {
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
  MSG message;
  while (::PeekMessageW(&message, nullptr, kStatusMessage, kStatusMessage, PM_REMOVE))
    delete reinterpret_cast<std::string*>(message.lParam);
  if (font_ != nullptr) ::DeleteObject(font_);
  if (fixedFont_ != nullptr) ::DeleteObject(fixedFont_);
}

bool ResultsWindow::Register(HINSTANCE instance) {
  return RegisterWindowClass(instance, PCHDUPES_RESULTS_CLASS, Procedure,
                             ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_PCHDUPES))) &&
         RegisterAskFolder(instance) && RegisterAskMarkRules(instance);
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
      {IDC_RESULTS_FILTER_LABEL, L"STATIC", L"&Filter:", child | SS_LEFT, 0, 0, 0, 0},
      {IDC_RESULTS_FILTER, L"EDIT", L"", child | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0},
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
  // The tab control lies under the controls it holds.
  ::SetWindowPos(Item(IDC_RESULTS_TABS), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SendMessageW(Item(IDC_RESULTS_COMPARE), WM_SETFONT, reinterpret_cast<WPARAM>(fixedFont_), FALSE);

  HWND list = Item(IDC_RESULTS_LIST);
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  // The list holds no rows: each row's texts and box are asked for when it
  // is drawn, so that a result of any size fills and filters at once.
  ::SendMessageW(list, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
  ::SetWindowSubclass(list, ListProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
  for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
    LVCOLUMNW heading{};
    heading.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    heading.fmt = kColumns[column].format;
    heading.cx = Scale(kColumns[column].width, dpi_);
    heading.pszText = const_cast<wchar_t*>(kColumns[column].heading);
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
  place(IDC_RESULTS_FILTER_LABEL, left, top + s(3), s(40), s(16));
  place(IDC_RESULTS_FILTER, left + s(44), top, innerWidth - s(44) - s(180), s(21));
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

void ResultsWindow::ShowTab(Tab tab) {
  const std::vector<Tab> tabs = Tabs();
  const auto at = std::find(tabs.begin(), tabs.end(), tab);
  ::SendMessageW(Item(IDC_RESULTS_TABS), TCM_SETCURSEL, static_cast<WPARAM>(at - tabs.begin()), 0);
  if (tab != Tab::Errors) ShowGroupsOf(tab == Tab::Similar ? 1 : 0);
  for (int id : kDuplicatesTab) ::ShowWindow(Item(id), tab != Tab::Errors ? SW_SHOW : SW_HIDE);
  for (int id : kErrorsTab) ::ShowWindow(Item(id), tab == Tab::Errors ? SW_SHOW : SW_HIDE);
  // Variants are not copies: a rule that keeps one of five versions would
  // choose by dates or paths among patches that sound different, so they
  // are marked by hand.
  ::ShowWindow(Item(IDC_RESULTS_MARK_BY_RULE), tab == Tab::Similar ? SW_HIDE : SW_SHOW);
}

void ResultsWindow::ShowGroupsOf(std::size_t model) {
  const bool wasSimilar = ShowsSimilar();
  shown_ = model;
  model_ = &models_[model];
  HWND list = Item(IDC_RESULTS_LIST);
  if (wasSimilar != ShowsSimilar()) {
    LVCOLUMNW heading{};
    heading.mask = LVCF_TEXT;
    heading.pszText =
        const_cast<wchar_t*>(ShowsSimilar() ? kSimilarContentHeading : kColumns[RESULTS_COLUMN_CONTENT].heading);
    ::SendMessageW(list, LVM_SETCOLUMNW, RESULTS_COLUMN_CONTENT, reinterpret_cast<LPARAM>(&heading));
    if (ShowsSimilar()) {
      heading.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      heading.fmt = kDistanceColumn.format;
      heading.cx = Scale(kDistanceColumn.width, dpi_);
      heading.pszText = const_cast<wchar_t*>(kDistanceColumn.heading);
      heading.iSubItem = RESULTS_COLUMN_DISTANCE;
      ::SendMessageW(list, LVM_INSERTCOLUMNW, RESULTS_COLUMN_DISTANCE, reinterpret_cast<LPARAM>(&heading));
      // The distance beside the name: it is what a variant is chosen by.
      int order[] = {RESULTS_COLUMN_PATCH,    RESULTS_COLUMN_DISTANCE, RESULTS_COLUMN_KEEP,   RESULTS_COLUMN_SIZE,
                     RESULTS_COLUMN_MODIFIED, RESULTS_COLUMN_FOLDER,   RESULTS_COLUMN_CONTENT};
      ::SendMessageW(list, LVM_SETCOLUMNORDERARRAY, std::size(order), reinterpret_cast<LPARAM>(order));
    } else {
      ::SendMessageW(list, LVM_DELETECOLUMN, RESULTS_COLUMN_DISTANCE, 0);
    }
    ::SendMessageW(list, LVM_SETCOLUMNWIDTH, RESULTS_COLUMN_CONTENT,
                   Scale(ShowsSimilar() ? kSimilarContentWidth : kColumns[RESULTS_COLUMN_CONTENT].width, dpi_));
  }
  // Each list keeps its own filter.
  ::SetWindowTextW(Item(IDC_RESULTS_FILTER), Wide(model_->FilterText()).c_str());
  FillList();
  ::SetWindowTextW(Item(IDC_RESULTS_COMPARE), L"");
  ShowTexts();
}

void ResultsWindow::ShowResult(HWND owner, app::SearchResult result, app::SearchResult similar,
                               const std::string& reportFolder) {
  if (window_ == nullptr && !Create(owner)) return;
  result_ = std::move(result);
  similar_ = std::move(similar);
  reportFolder_ = reportFolder;
  models_[0].SetResult(result_.groups, result_.sections);
  models_[1].SetResult(similar_.groups, similar_.sections);
  // The filters were meant for the last result and would hide parts of this one.
  for (app::ResultsModel& model : models_) model.SetFilter({});
  // A later search that did not look for variants leaves their tab while
  // its Undo can still put back the ones moved from it.
  tabs_ = {Tab::Duplicates, Tab::Errors};
  if (similar_.groups.similarLines > 0 || models_[1].CanUndo()) tabs_.insert(tabs_.begin() + 1, Tab::Similar);
  HWND tabs = Item(IDC_RESULTS_TABS);
  ::SendMessageW(tabs, TCM_DELETEALLITEMS, 0, 0);
  const std::size_t tabCount = tabs_.size();
  for (std::size_t tab = 0; tab < tabCount; ++tab) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(L"");
    ::SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
  }
  ShowGroupsOf(0);

  HWND errors = Item(IDC_RESULTS_ERRORS);
  ::SendMessageW(errors, LB_RESETCONTENT, 0, 0);
  for (const TFailure& reason : result_.errorReasons)
    ::SendMessageW(errors, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(VisibleText(reason.Message())).c_str()));
  HWND unreadable = Item(IDC_RESULTS_UNREADABLE);
  ::SendMessageW(unreadable, LB_RESETCONTENT, 0, 0);
  for (const std::string& folder : result_.unreadableFolders)
    ::SendMessageW(unreadable, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(VisibleText(folder)).c_str()));
  const bool onlyErrors = model_->GroupCount() == 0 && models_[1].GroupCount() == 0 &&
                          (!result_.errors.empty() || !result_.unreadableFolders.empty());
  // With no duplicates but variants, the variants are what there is to see.
  const bool onlySimilar = model_->GroupCount() == 0 && models_[1].GroupCount() > 0;
  ShowTab(onlyErrors ? Tab::Errors : onlySimilar ? Tab::Similar : Tab::Duplicates);
  ::SetWindowTextW(Item(IDC_RESULTS_COMPARE), L"");
  Say({});
  ShowTexts();
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::SetForegroundWindow(window_);
  ::SetFocus(Item(onlyErrors ? IDC_RESULTS_ERRORS : IDC_RESULTS_LIST));
}

void ResultsWindow::ShowTexts() {
  const app::ResultGroups& groups = models_[0].Groups();
  ::SetWindowTextW(Item(IDC_RESULTS_MODE),
                   Wide(ShowsSimilar() ? SimilarModeText(similar_, models_[1].GroupCount())
                                       : app::ModeText(result_.fast, result_.aborted, result_.outdated,
                                                       groups.GroupCount()))
                       .c_str());
  ::SetWindowTextW(Item(IDC_RESULTS_TOTALS),
                   Wide(app::TotalsText(groups.patches, groups.GroupCount(), groups.members.size(),
                                        result_.errors.size(), result_.unreadableFolders.size()))
                       .c_str());
  const std::string reports = "Reports (" + std::string(kOutFileName) + ", " + std::string(kDumpFileName) + ", " +
                              std::string(kErrorsFileName) + ") are in: " + VisibleText(reportFolder_);
  ::SetWindowTextW(Item(IDC_RESULTS_REPORTS), Wide(reports).c_str());
  ::SetWindowTextW(Item(IDC_RESULTS_SHOWN), Wide(model_->ShownCountText()).c_str());
  HWND tabs = Item(IDC_RESULTS_TABS);
  const std::vector<Tab> shownTabs = Tabs();
  for (std::size_t tab = 0; tab < shownTabs.size(); ++tab) {
    std::wstring title;
    switch (shownTabs[tab]) {
      case Tab::Duplicates: title = L"Duplicates (" + std::to_wstring(models_[0].GroupCount()) + L")"; break;
      case Tab::Similar: title = L"Similar (" + std::to_wstring(models_[1].GroupCount()) + L")"; break;
      case Tab::Errors:
        title = L"Errors (" + std::to_wstring(result_.errors.size() + result_.unreadableFolders.size()) + L")";
        break;
    }
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    ::SendMessageW(tabs, TCM_SETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
  }
  UpdateButtons();
}

void ResultsWindow::UpdateButtons() {
  const bool marked = model_->MarkedCount() > 0;
  const bool member = CurrentMember() >= 0;
  const auto enable = [this](int id, bool on) { ::EnableWindow(Item(id), on ? TRUE : FALSE); };
  enable(IDC_RESULTS_MARK_BY_RULE, !running_ && !ShowsSimilar() && model_->GroupCount() > 0);
  enable(IDC_RESULTS_CLEAR_MARKS, !running_ && marked);
  enable(IDC_RESULTS_MOVE_TO_TRASH, !running_ && marked);
  enable(IDC_RESULTS_MOVE_TO_FOLDER, !running_ && marked);
  enable(IDC_RESULTS_UNDO, !running_ && model_->CanUndo());
  enable(IDC_RESULTS_OPEN, member);
  enable(IDC_RESULTS_SHOW_IN_EXPLORER, member);
  enable(IDC_RESULTS_COPY_PATH, member);
  // While patches move, the list is not to be changed under the move.
  enable(IDC_RESULTS_LIST, !running_);
  enable(IDC_RESULTS_FILTER, !running_);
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
  rows_.clear();
  firstRow_.assign(model_->GroupCount(), -1);
  for (int g : model_->ShownGroups()) {
    const auto group = static_cast<std::size_t>(g);
    firstRow_[group] = static_cast<int>(rows_.size());
    rows_.push_back(-static_cast<long long>(group) - 1);
    for (std::size_t m : SortedMembers(group)) rows_.push_back(static_cast<long long>(m));
  }
  ::SendMessageW(list, LVM_SETITEMCOUNT, rows_.size(), 0);
  filling_ = false;
  UpdateAllRows();
  ::SetWindowTextW(Item(IDC_RESULTS_SHOWN), Wide(model_->ShownCountText()).c_str());
}

std::vector<std::size_t> ResultsWindow::SortedMembers(std::size_t group) const {
  const app::ResultGroups& groups = model_->Groups();
  std::vector<std::size_t> members;
  for (std::size_t m = groups.starts[group]; m < groups.starts[group + 1]; ++m) members.push_back(m);
  if (sortColumn_ < 0) return members;
  const std::size_t keeper = model_->KeeperOf(group);
  // Texts as Explorer sorts names: without regard to letter case.
  const auto text = [](const std::string& a, const std::string& b) {
    return ::lstrcmpiW(Wide(a).c_str(), Wide(b).c_str());
  };
  const auto compare = [&](std::size_t a, std::size_t b) -> int {
    switch (sortColumn_) {
      case RESULTS_COLUMN_PATCH: return text(FileNameOf(groups.members[a]), FileNameOf(groups.members[b]));
      case RESULTS_COLUMN_KEEP: return int{model_->IsMarked(a)} - int{model_->IsMarked(b)};
      case RESULTS_COLUMN_SIZE: {
        const std::uint64_t x = model_->InfoOf(a).size, y = model_->InfoOf(b).size;
        return x < y ? -1 : x > y ? 1 : 0;
      }
      case RESULTS_COLUMN_MODIFIED: {
        const std::int64_t x = model_->InfoOf(a).modifiedNs, y = model_->InfoOf(b).modifiedNs;
        return x < y ? -1 : x > y ? 1 : 0;
      }
      case RESULTS_COLUMN_FOLDER: return text(FolderOf(groups.members[a]), FolderOf(groups.members[b]));
      case RESULTS_COLUMN_CONTENT: {
        // The kept patch first, then by how like it the others are.
        const int x = a == keeper ? -1 : static_cast<int>(model_->ContentOf(a));
        const int y = b == keeper ? -1 : static_cast<int>(model_->ContentOf(b));
        return x - y;
      }
      case RESULTS_COLUMN_DISTANCE: {
        if (groups.distances.size() != groups.members.size()) return 0;
        const std::uint32_t x = groups.distances[a], y = groups.distances[b];
        return x < y ? -1 : x > y ? 1 : 0;
      }
      default: return 0;
    }
  };
  std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
    const int order = compare(a, b);
    return sortAscending_ ? order < 0 : order > 0;
  });
  return members;
}

void ResultsWindow::SortBy(int column) {
  sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
  sortColumn_ = column;
  HWND heading = reinterpret_cast<HWND>(::SendMessageW(Item(IDC_RESULTS_LIST), LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(::SendMessageW(heading, HDM_GETITEMCOUNT, 0, 0));
  for (int c = 0; c < columns; ++c) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    ::SendMessageW(heading, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (c == column) item.fmt |= sortAscending_ ? HDF_SORTUP : HDF_SORTDOWN;
    ::SendMessageW(heading, HDM_SETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
  }
  FillList();
}

void ResultsWindow::UpdateGroup(std::size_t group) {
  const int first = firstRow_[group];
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
  const app::ResultsModel::Refusal refusal = model_->SetMarked(at, mark);
  ::PostMessageW(window_, kGroupChangedMessage, model_->GroupOfMember(at), 0);
  if (refusal != app::ResultsModel::Refusal::None) {
    Say(model_->RefusalText(refusal, at));
    return false;
  }
  Say({});
  return true;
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
  if (row < 0 || row >= static_cast<int>(rows_.size())) return -1;
  return rows_[static_cast<std::size_t>(row)];
}

long long ResultsWindow::CurrentMember() const {
  if (window_ == nullptr) return -1;
  const int row = static_cast<int>(
      ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return MemberOnRow(row);
}

void ResultsWindow::CompareCurrent() {
  const long long member = CurrentMember();
  if (member < 0) {
    ::SetWindowTextW(Item(IDC_RESULTS_COMPARE), L"");
    return;
  }
  const auto at = static_cast<std::size_t>(member);
  // What is on the disk now: a member edited since the search no longer
  // passes for a duplicate.
  model_->Recheck(at);
  UpdateGroup(model_->GroupOfMember(at));
  // The kept patch against the selected one, or against the next when the
  // kept one is selected.
  const std::size_t keeper = model_->KeeperOf(model_->GroupOfMember(at));
  const std::size_t other = at == keeper ? model_->ComparedWith(at) : at;
  const std::vector<std::string>& members = model_->Groups().members;
  ::SetWindowTextW(Item(IDC_RESULTS_COMPARE),
                   WithLineBreaks(app::ComparisonText(members[keeper], members[other], model_->Sections())).c_str());
  ::RedrawWindow(Item(IDC_RESULTS_COMPARE), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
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
    case kStatusMessage: {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
      Say(*line);
      return 0;
    }
    case kProgressMessage: {
      HWND bar = Item(IDC_RESULTS_PROGRESS);
      const auto done = static_cast<std::uint64_t>(wParam), total = static_cast<std::uint64_t>(lParam);
      if (total > 0) {
        ::SetWindowLongPtrW(bar, GWL_STYLE, ::GetWindowLongPtrW(bar, GWL_STYLE) & ~LONG_PTR{PBS_MARQUEE});
        ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(done * 1000 / total), 0);
      }
      return 0;
    }
    case kFinishedMessage:
      Finished();
      return 0;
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
      for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column)
        ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                       Scale(kColumns[column].width, dpi_));
      if (ShowsSimilar()) {
        ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_SETCOLUMNWIDTH, RESULTS_COLUMN_CONTENT,
                       Scale(kSimilarContentWidth, dpi_));
        ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_SETCOLUMNWIDTH, RESULTS_COLUMN_DISTANCE,
                       Scale(kDistanceColumn.width, dpi_));
      }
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
  if (id == IDC_RESULTS_FILTER) {
    if (code == EN_CHANGE) {
      model_->SetFilter(Utf8(WindowText(Item(IDC_RESULTS_FILTER))));
      FillList();
    }
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_RESULTS_MARK_BY_RULE: MarkByRule(); break;
    case IDC_RESULTS_CLEAR_MARKS:
      Say(model_->ClearMarks());
      UpdateAllRows();
      break;
    case IDC_RESULTS_MOVE_TO_TRASH: Move(true); break;
    case IDC_RESULTS_MOVE_TO_FOLDER: Move(false); break;
    case IDC_RESULTS_UNDO: Undo(); break;
    case IDC_RESULTS_STOP: stop_.store(true); break;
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
    const std::vector<Tab> tabs = Tabs();
    if (at < tabs.size()) ShowTab(tabs[at]);
    return 0;
  }
  if (header.idFrom != IDC_RESULTS_LIST) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      auto& info = *reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header));
      if (info.item.iItem < 0 || info.item.iItem >= static_cast<int>(rows_.size())) return 0;
      const long long row = MemberOnRow(info.item.iItem);
      if ((info.item.mask & LVIF_STATE) != 0) {
        // A group row has no box; a member's is checked when it is to move.
        const UINT image = row < 0 ? 0 : model_->IsMarked(static_cast<std::size_t>(row)) ? 2 : 1;
        info.item.state = (info.item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image);
        info.item.stateMask |= LVIS_STATEIMAGEMASK;
      }
      if ((info.item.mask & LVIF_TEXT) == 0 || info.item.cchTextMax <= 0) return 0;
      std::wstring text;
      if (row < 0) {
        const auto group = static_cast<std::size_t>(-row - 1);
        const std::string& keeper = model_->Groups().members[model_->KeeperOf(group)];
        switch (info.item.iSubItem) {
          case RESULTS_COLUMN_PATCH:
            text = std::to_wstring(model_->Groups().GroupSize(group)) + L" patches: " +
                   Wide(VisibleText(FileNameOf(keeper)));
            break;
          case RESULTS_COLUMN_KEEP: text = Wide(model_->GroupMarksText(group)); break;
          case RESULTS_COLUMN_FOLDER: text = Wide(VisibleText(FolderOf(keeper))); break;
          case RESULTS_COLUMN_CONTENT:
            if (!ShowsSimilar() && model_->Groups().allComparedMissing[group])
              text = L"no compared section in any of them";
            break;
          default: break;
        }
      } else {
        const auto member = static_cast<std::size_t>(row);
        const std::string& path = model_->Groups().members[member];
        switch (info.item.iSubItem) {
          case RESULTS_COLUMN_PATCH: text = L"    " + Wide(VisibleText(FileNameOf(path))); break;
          case RESULTS_COLUMN_KEEP: text = Wide(model_->KeepText(member)); break;
          case RESULTS_COLUMN_SIZE: text = Wide(model_->SizeColumnText(member)); break;
          case RESULTS_COLUMN_MODIFIED:
            if (model_->InfoOf(member).exists) text = TimeText(model_->InfoOf(member).modifiedNs);
            break;
          case RESULTS_COLUMN_FOLDER: text = Wide(VisibleText(FolderOf(path))); break;
          case RESULTS_COLUMN_CONTENT: text = Wide(model_->ContentText(member)); break;
          case RESULTS_COLUMN_DISTANCE:
            if (ShowsSimilar()) text = Wide(model_->DistanceText(member));
            break;
          default: break;
        }
      }
      ::lstrcpynW(info.item.pszText, text.c_str(), info.item.cchTextMax);
      return 0;
    }
    case NM_CLICK: {
      // The list keeps no boxes, so a click on one is turned into a mark here.
      LVHITTESTINFO hit{};
      hit.pt = reinterpret_cast<const NMITEMACTIVATE*>(&header)->ptAction;
      ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) != 0) ToggleMarkOnRow(hit.iItem);
      return 0;
    }
    case LVN_COLUMNCLICK:
      SortBy(reinterpret_cast<const NMLISTVIEW*>(&header)->iSubItem);
      return 0;
    case NM_DBLCLK:
      // A double click opens the patch, as Explorer does.
      OpenCurrent();
      return 0;
    case LVN_KEYDOWN:
      // Ctrl+C copies the selected patch's whole path.
      if (reinterpret_cast<const NMLVKEYDOWN*>(&header)->wVKey == 'C' && (::GetKeyState(VK_CONTROL) & 0x8000) != 0)
        CopyCurrentPath();
      // Space ticks or clears the selected patch's box.
      if (reinterpret_cast<const NMLVKEYDOWN*>(&header)->wVKey == VK_SPACE) {
        const int row = static_cast<int>(
            ::SendMessageW(Item(IDC_RESULTS_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        ToggleMarkOnRow(row);
      }
      return 0;
    case LVN_ITEMCHANGED: {
      const auto& change = *reinterpret_cast<const NMLISTVIEW*>(&header);
      if (!filling_ && (change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_SELECTED) != 0) {
        CompareCurrent();
        UpdateButtons();
      }
      return 0;
    }
    default:
      return 0;
  }
}

void ResultsWindow::MarkByRule() {
  MarkRulesChoice current{rules_, protectedFolders_, includeAllComparedMissing_};
  const std::optional<MarkRulesChoice> choice = AskMarkRules(instance_, window_, current);
  if (!choice) return;
  rules_ = choice->rules;
  protectedFolders_ = choice->protectedFolders;
  includeAllComparedMissing_ = choice->includeAllComparedMissing;
  Say(model_->MarkByRules(rules_, protectedFolders_, includeAllComparedMissing_));
  UpdateAllRows();
}

void ResultsWindow::Move(bool trash) {
  if (running_ || model_->MarkedCount() == 0) return;
  std::string folder;
  if (!trash) {
    const std::optional<std::string> chosen =
        AskFolder(instance_, window_, L"Move the marked patches into", MoveFolderToOffer(model_->Groups().root));
    if (!chosen) return;
    folder = AbsoluteNormalPath(*chosen, platform::CurrentDirectory());
  }
  const std::string where = trash ? "to " + std::string(platform::kTrashName) : "into " + VisibleText(folder);
  const std::size_t count = model_->MarkedCount();
  const std::size_t hidden = model_->MarkedHidden();
  const std::wstring question = Wide(model_->MoveQuestion(where));
  const std::wstring details = Wide(model_->MoveDetails());
  const std::wstring moveAll = hidden > 0 ? L"Move all " + std::to_wstring(count) : std::wstring(L"Move");
  const std::wstring moveShown = L"Move the " + std::to_wstring(count - hidden) + L" shown";
  constexpr int kMoveShown = 100;
  std::vector<TASKDIALOG_BUTTON> buttons = {{IDYES, moveAll.c_str()}};
  if (hidden > 0 && hidden < count) buttons.push_back({kMoveShown, moveShown.c_str()});
  TASKDIALOGCONFIG confirm{};
  confirm.cbSize = sizeof confirm;
  confirm.hwndParent = window_;
  confirm.hInstance = instance_;
  confirm.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  confirm.dwCommonButtons = TDCBF_CANCEL_BUTTON;
  const wchar_t* caption = ShowsSimilar() ? L"Move similar patches" : L"Move duplicates";
  confirm.pszWindowTitle = caption;
  confirm.pszMainIcon = TD_INFORMATION_ICON;
  confirm.pszMainInstruction = question.c_str();
  confirm.pszContent = details.c_str();
  confirm.cButtons = static_cast<UINT>(buttons.size());
  confirm.pButtons = buttons.data();
  confirm.nDefaultButton = IDCANCEL;
  int pressed = IDCANCEL;
  if (FAILED(::TaskDialogIndirect(&confirm, &pressed, nullptr, nullptr))) {
    // Without the task dialog (an older comctl32): a plain question.
    pressed = ::MessageBoxW(window_, (question + L"\n\n" + details).c_str(), caption,
                            MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDOK
                  ? IDYES
                  : IDCANCEL;
  }
  if (pressed != IDYES && pressed != kMoveShown) return;
  const std::vector<bool> shownOnly = model_->MarkedShown();
  const std::vector<bool>* only = pressed == kMoveShown ? &shownOnly : nullptr;

  const std::string journals = JoinPath(platform::UserDataFolder(app::kUserDataFolderName), "journals");
  try {
    platform::MakeDirectories(journals);
  } catch (...) {
    Say(model_->MoveFailed(app::FailureText(std::current_exception())).text);
    return;
  }
  TResolvePlan plan = model_->Plan(only);
  for (TPlanGroup& group : plan.groups)
    for (TPlanMember& member : group.members) member.path = platform::AbsolutePath(member.path);
  TResolveContext context{platform::AbsolutePath(model_->Groups().root), model_->Sections()};
  TJournalHeader header;
  header.trash = trash;
  header.folder = folder;
  header.root = context.root;
  for (std::string_view word : SectionWordsOf(model_->Sections())) header.sections.emplace_back(word);
  header.started = UtcTimestamp();
  model_->MoveStarting(only);
  journalPath_ = NewJournalPath(journals, "");

  StartWorker([plan = std::move(plan), target = TResolveTarget{trash, folder, nullptr}, context = std::move(context),
               header = std::move(header),
               journal = journalPath_](SearchObserver* observer, const std::atomic<bool>& stop) {
    TJournalWriter writer = TJournalWriter::Create(journal, header);
    return Resolve(plan, target, context, writer, observer, stop);
  });
}

void ResultsWindow::Undo() {
  if (running_ || !model_->CanUndo()) return;
  StartWorker([journal = model_->UndoJournal()](SearchObserver* observer, const std::atomic<bool>& stop) {
    return pchdupes::Undo(journal, observer, stop);
  });
}

void ResultsWindow::StartWorker(WorkerTask task) {
  if (worker_.joinable()) worker_.join();
  running_ = true;
  runningModel_ = model_;
  stop_.store(false);
  outcome_ = std::monostate{};
  HWND bar = Item(IDC_RESULTS_PROGRESS);
  ::SetWindowLongPtrW(bar, GWL_STYLE, ::GetWindowLongPtrW(bar, GWL_STYLE) | PBS_MARQUEE);
  ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, 50);
  UpdateButtons();
  worker_ = std::thread([this, task = std::move(task)] {
    Forwarder forwarder(window_);
    try {
      outcome_ = task(&forwarder, stop_);
    } catch (...) {
      outcome_ = app::FailureText(std::current_exception());
    }
    ::PostMessageW(window_, kFinishedMessage, 0, 0);
  });
}

void ResultsWindow::Finished() {
  if (worker_.joinable()) worker_.join();
  running_ = false;
  ::SendMessageW(Item(IDC_RESULTS_PROGRESS), PBM_SETMARQUEE, FALSE, 0);
  app::ResultsModel::Summary summary;
  // A new result may have come while the move ran: the outcome is the
  // marks' model's.
  app::ResultsModel& model = *runningModel_;
  std::wstring title = &model == &models_[1] ? L"Moved similar patches" : L"Moved duplicates";
  if (const auto* failure = std::get_if<std::string>(&outcome_)) {
    summary = model.MoveFailed(failure->empty() ? "the work was stopped" : *failure);
    title = L"Nothing was done";
  } else if (const auto* resolved = std::get_if<TResolveResult>(&outcome_)) {
    summary = model.MoveEnded(*resolved, journalPath_);
  } else if (const auto* undone = std::get_if<TUndoResult>(&outcome_)) {
    summary = model.UndoEnded(*undone);
    title = L"Undo";
  }
  outcome_ = std::monostate{};
  FillList();
  ShowTexts();
  ::SetWindowTextW(Item(IDC_RESULTS_COMPARE), L"");
  Say(summary.text);
  if (summary.problems.empty()) return;
  std::string listed = summary.problems.size() == 1
                           ? "1 patch was left where it is:\n"
                           : std::to_string(summary.problems.size()) + " patches were left where they are:\n";
  for (std::size_t i = 0; i < summary.problems.size() && i < kListedProblems; ++i)
    listed += "\n" + summary.problems[i];
  if (summary.problems.size() > kListedProblems)
    listed += "\n... and " + std::to_string(summary.problems.size() - kListedProblems) + " more.";
  ::MessageBoxW(window_, Wide(summary.text + "\n\n" + listed).c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
}

void ResultsWindow::Say(const std::string& message) {
  if (window_ != nullptr) ::SetWindowTextW(Item(IDC_RESULTS_STATUS), Wide(message).c_str());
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
