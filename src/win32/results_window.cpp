/*
 * Runs the Results window: one top-level window over two result tables, index 0 for duplicates and
 * 1 for similar patches. Each table has its own ResultsModel and MoveWorkflow, and one table at a
 * time is shown in the shared ResultsList, chosen by tab. Tables report back through their
 * TableBinding, workflows through the MoveWorkflowView calls here (ShowRunning, ShowProgress,
 * MarksChanged, ListChanged and the Ask calls), and the list through ResultsList::Owner. Worker
 * threads reach the window only by posting a heap std::function under kPostedMessage, which Handle
 * runs and deletes on the window's thread. The window is created on the first ShowResult and only
 * hidden when closed.
 */
#include "results_window.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "ask_folder.h"
#include "ask_mark_rules.h"
#include "base/paths.h"
#include "control_ids.h"
#include "errors_tab.h"
#include "main_window_model.h"
#include "move_questions.h"
#include "patch_actions.h"
#include "platform/process.h"
#include "report/report.h"
#include "report/visible_text.h"
#include "results_controls.h"
#include "window_fit.h"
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

}  // namespace

ResultsWindow::ResultsWindow(HINSTANCE instance) : instance_(instance) {
  // Each table gets a case fold, a binding that remembers its index, and that binding as its view.
  for (std::size_t t = 0; t < 2; ++t) {
    // Letter case is folded as the system folds it, for every script.
    tables_[t].Model().SetFold([](std::string_view path) {
      // An empty path is converted back without the lowering call.
      std::wstring wide = Wide(std::string(path));
      if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
      return Utf8(wide);
    });
    bindings_[t].window = this;
    bindings_[t].table = t;
    tables_[t].SetView(&bindings_[t]);
  }
  tabs_.SetView(this);
  // The call is moved to the heap and its pointer travels in lParam; Handle takes ownership when
  // the message arrives. With no window yet, or when PostMessageW fails, the call is deleted here
  // unrun.
  const app::PostToWindow post = [this](std::function<void()> call) {
    auto* posted = new std::function<void()>(std::move(call));
    if (window_ == nullptr || !::PostMessageW(window_, kPostedMessage, 0, reinterpret_cast<LPARAM>(posted)))
      delete posted;
  };
  app::MoveWorkflowView& view = *this;
  for (std::size_t m = 0; m < std::size(tables_); ++m) {
    workflows_[m] = std::make_unique<app::MoveWorkflow>(tables_[m].Model(), view, post);
    // Both workflows keep their journals in the same journals folder under the user data folder.
    workflows_[m]->SetJournalFolder(JoinPath(platform::UserDataFolder(app::kUserDataFolderName), "journals"));
  }
  // What one tab moves leaves the other tab's list too (ListChanged
  // refreshes both).
  workflows_[0]->AlsoShownIn(tables_[1].Model());
  workflows_[1]->AlsoShownIn(tables_[0].Model());
}

void ResultsWindow::TableBinding::RowsChanged() {
  // Before Create there is nothing to refill or retitle.
  if (window->window_ == nullptr) return;
  // Only the table on screen refills the list and clears the comparison pane; a change to the
  // other table updates just the titles and texts.
  if (window->shown_ == table) {
    window->FillList();
    window->comparison_.Clear();
  }
  // The counts in the titles follow the lists.
  window->tabs_.Refresh();
  window->ShowTexts();
}

// Groups of the table not shown are ignored here; showing that table later refills the whole list.
void ResultsWindow::TableBinding::GroupChanged(std::size_t group) {
  // Posted: the list may be amid a message of its own that asked for it.
  if (window->window_ != nullptr && window->shown_ == table)
    ::PostMessageW(window->window_, kGroupChangedMessage, group, 0);
}

app::ResultTable& ResultsWindow::TableOf(const app::ResultsModel& model) {
  // Any model other than the similar table's maps to the duplicates table.
  return &model == &tables_[1].Model() ? tables_[1] : tables_[0];
}

ResultsWindow::~ResultsWindow() {
  // Every worker is stopped and waited for before the queue is drained, so none can post after the
  // drain.
  for (auto& workflow : workflows_) {
    workflow->Stop();
    workflow->Wait();
  }
  // What the workers posted and the window did not run: never run now.
  MSG message;
  // Each leftover message still owns its heap std::function, which is freed here.
  while (::PeekMessageW(&message, nullptr, kPostedMessage, kPostedMessage, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
  if (font_ != nullptr) ::DeleteObject(font_);
}

bool ResultsWindow::Register(HINSTANCE instance) {
  return RegisterWindowClass(instance, PCHDUPES_RESULTS_CLASS, Procedure,
                             ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_PCHDUPES)));
}

// For the message loop: IsDialogMessageW gives Tab, arrow and Escape handling among the controls.
// This returns false before Create or once the window is gone.
bool ResultsWindow::TakesMessage(MSG& message) const {
  return window_ != nullptr && ::IsWindow(window_) && ::IsDialogMessageW(window_, &message);
}

bool ResultsWindow::Create(HWND owner) {
  dpi_ = DpiOf(owner);
  const SIZE outer = OuterSize(kResultsClient.cx, kResultsClient.cy, kResultsStyle, dpi_);
  // WS_EX_CONTROLPARENT lets dialog navigation step into children of children. this is passed as
  // creation data for Procedure's WindowObject lookup.
  window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, PCHDUPES_RESULTS_CLASS, kCaption, kResultsStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, outer.cx, outer.cy, owner, nullptr, instance_, this);
  if (window_ == nullptr) return false;
  // An 8-point dialog font at the owner's DPI, held in font_ and deleted in the destructor or
  // replaced in ChangeDpi.
  font_ = CreateDialogFont(8, dpi_);
  CreateResultsControls(window_, instance_, dpi_, font_);
  comparison_.Attach(Item(IDC_RESULTS_COMPARE), dpi_);
  // Attach needs the controls made above; the window itself is the list's Owner.
  list_.Attach(Item(IDC_RESULTS_LIST), dpi_, *table_, *this);
  LayOutResultsControls(window_, dpi_, font_);
  FitIntoWorkArea();
  return true;
}

// At 200% the first size is taller than a full HD screen: the window is
// then fitted into its monitor's work area instead of reaching past it.
void ResultsWindow::FitIntoWorkArea() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // Without monitor info the window keeps its size and place.
  if (!::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  RECT outer;
  ::GetWindowRect(window_, &outer);
  const SIZE smallest = ResultsSmallestSize(window_, dpi_);
  const RECT& work = monitor.rcWork;
  const app::ScreenRect now{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
  // FitIntoArea gets the current rectangle, the minimum size and the work area; when it returns
  // the same rectangle nothing is moved.
  const app::ScreenRect fitted = app::FitIntoArea(now, smallest.cx, smallest.cy,
                                                  {work.left, work.top, work.right - work.left, work.bottom - work.top});
  if (fitted == now) return;
  ::SetWindowPos(window_, nullptr, fitted.left, fitted.top, fitted.width, fitted.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ResultsWindow::ShowTab(app::ResultTab tab) {
  tab_ = tab;
  // The tab's position in tabList_ selects it in the control. TCM_SETCURSEL sends no
  // TCN_SELCHANGE, so Notify does not call ShowTab again.
  const auto at = std::find(tabList_.begin(), tabList_.end(), tab);
  ::SendMessageW(Item(IDC_RESULTS_TABS), TCM_SETCURSEL, static_cast<WPARAM>(at - tabList_.begin()), 0);
  const bool similar = tab == app::ResultTab::Similar;
  // The Errors tab leaves shown_ and the list on whichever table was last shown.
  if (tab != app::ResultTab::Errors) ShowGroupsOf(similar ? 1 : 0);
  // On the Errors tab, Mark by rule follows the duplicates workflow, because similar is false
  // there.
  ShowControlsOfTab(window_, tab, workflows_[similar ? 1 : 0]->RulesOffered());
  ShowTexts();
}

void ResultsWindow::ShowTabs(const std::vector<app::ResultTab>& tabs, const std::vector<std::string>& titles) {
  HWND control = Item(IDC_RESULTS_TABS);
  // Identical tabs and titles mean no change and no redraw.
  if (tabs == tabList_ && titles == tabTitles_) return;
  tabTitles_ = titles;
  // Items are rebuilt only when the set of tabs differs; titles alone are updated in place below.
  if (tabs != tabList_) {
    tabList_ = tabs;
    ::SendMessageW(control, TCM_DELETEALLITEMS, 0, 0);
    for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<wchar_t*>(L"");
      ::SendMessageW(control, TCM_INSERTITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
    }
    // The tab in view keeps its selection if it is still offered; otherwise the first tab offered
    // is shown.
    const auto at = std::find(tabList_.begin(), tabList_.end(), tab_);
    if (at != tabList_.end())
      ::SendMessageW(control, TCM_SETCURSEL, static_cast<WPARAM>(at - tabList_.begin()), 0);
    else
      ShowTab(tabList_.front());
  }
  for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
    // TCITEMW wants a writable pointer; the string lives until TCM_SETITEMW returns.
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
  // shown_, table_ and model_ always change together, and every later action reads them.
  shown_ = table;
  table_ = &tables_[table];
  model_ = &table_->Model();
  list_.Show(*table_);
  // Each list keeps its own path filter.
  settingFilter_ = true;
  ::SetWindowTextW(Item(IDC_RESULTS_PATH_FILTER), Wide(model_->PathFilter()).c_str());
  // The flag is cleared only after SetWindowTextW returns, because EN_CHANGE arrives during that
  // call and Command skips it while the flag is set.
  settingFilter_ = false;
  FillList();
  comparison_.Clear();
  ShowTexts();
}

void ResultsWindow::ShowResult(HWND owner, app::SearchResult result, app::SearchResult similar,
                               const std::string& reportFolder) {
  // The window is made on the first result; if that fails, the result is dropped.
  if (window_ == nullptr && !Create(owner)) return;
  reportFolder_ = reportFolder;
  // The path filters were meant for the last result and would hide parts
  // of this one: the tables start without.
  tables_[0].SetResult(result.groups, result.sections);
  tables_[1].SetResult(similar.groups, similar.sections);
  tabs_.SetResult(result, similar);
  ShowFailures(Item(IDC_RESULTS_ERRORS), Item(IDC_RESULTS_UNREADABLE), result);
  // First decides both the tab that opens and the control that gets the focus below.
  const app::ResultTab first = tabs_.First();
  ShowTab(first);
  comparison_.Clear();
  // An empty message clears the status line left from the last result.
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
  // marked gates Clear marks and both moves; while running_ is set, every mark action is off
  // whatever the workflow says.
  const bool marked = !running_ && Workflow().CanActOnMarks();
  // Open, Show in Explorer and Copy path need a member row selected; a group row or no selection
  // gives -1.
  const bool member = list_.CurrentMember() >= 0;
  const auto enable = [this](int id, bool on) { ::EnableWindow(Item(id), on ? TRUE : FALSE); };
  enable(IDC_RESULTS_MARK_BY_RULE, !running_ && Workflow().CanMarkByRule());
  enable(IDC_RESULTS_CLEAR_MARKS, marked);
  enable(IDC_RESULTS_MOVE_TO_TRASH, marked);
  enable(IDC_RESULTS_MOVE_TO_FOLDER, marked);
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
  list_.Fill();
  UpdateButtons();
  ::SetWindowTextW(Item(IDC_RESULTS_SHOWN), Wide(model_->ShownCountText()).c_str());
}

void ResultsWindow::UpdateAllRows() {
  list_.RedrawAll();
  UpdateButtons();
}

// Called for each row that becomes selected outside Fill; the comparison pane and the per-member
// buttons follow it.
void ResultsWindow::SelectionChanged() {
  CompareCurrent();
  UpdateButtons();
}

void ResultsWindow::CompareCurrent() {
  const long long member = list_.CurrentMember();
  // A group row or no selection empties the comparison pane.
  comparison_.Show(member < 0 ? std::string()
                              : table_->ComparisonFor({false, static_cast<std::size_t>(member)}));
}

LRESULT CALLBACK ResultsWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until WindowObject finds the object bound to this HWND, messages go to DefWindowProcW.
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
      // Minimizing reports a zero client size; laying out then would collapse every control, so
      // the last layout is kept.
      if (wParam != SIZE_MINIMIZED) LayOutResultsControls(window_, dpi_, font_);
      return 0;
    case WM_GETMINMAXINFO: {
      const SIZE smallest = ResultsSmallestSize(window_, dpi_);
      // The user cannot drag the window below the smallest size.
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{smallest.cx, smallest.cy};
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // The read-only comparison edit keeps its default colours; every other static paints on the
      // button face colour.
      if (reinterpret_cast<HWND>(lParam) == comparison_.Control()) break;
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case kPostedMessage: {
      // The unique_ptr frees the posted function even if the call throws.
      const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
      (*call)();
      return 0;
    }
    case kGroupChangedMessage:
      // wParam carries the group index that GroupChanged posted.
      list_.RedrawGroup(static_cast<std::size_t>(wParam));
      UpdateButtons();
      return 0;
    // HIWORD of wParam is the new DPI, and lParam points to the rectangle Windows suggests for it.
    case 0x02E0:  // WM_DPICHANGED
      ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      // Hidden, not gone: Undo stays at hand for "Results ..." to open again.
      ::ShowWindow(window_, SW_HIDE);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

void ResultsWindow::ChangeDpi(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  HFONT font = CreateDialogFont(8, dpi_);
  // The new font goes to every child but the comparison pane, which its own SetDpi handles; the
  // old font is deleted only after no control uses it.
  for (HWND item = ::GetWindow(window_, GW_CHILD); item != nullptr; item = ::GetWindow(item, GW_HWNDNEXT))
    if (item != comparison_.Control()) ::SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;
  comparison_.SetDpi(dpi_);
  // Moving to the suggested rectangle then sends WM_SIZE, which lays the controls out at the new
  // DPI.
  list_.SetDpi(dpi_);
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ResultsWindow::Command(int id, int code) {
  if (id == IDC_RESULTS_PATH_FILTER) {
    // Each edit in the filter box refilters the table on screen, except the change made while
    // showing a stored filter.
    if (code == EN_CHANGE && !settingFilter_) table_->SetPathFilter(Utf8(WindowText(Item(IDC_RESULTS_PATH_FILTER))));
    return;
  }
  // Buttons act only on clicks.
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_RESULTS_MARK_BY_RULE: Workflow().MarkByRule(); break;
    case IDC_RESULTS_CLEAR_MARKS: Workflow().ClearMarks(); break;
    case IDC_RESULTS_MOVE_TO_TRASH: Workflow().MoveToTrash(); break;
    case IDC_RESULTS_MOVE_TO_FOLDER: Workflow().MoveToFolder(); break;
    case IDC_RESULTS_UNDO: Workflow().Undo(); break;
    case IDC_RESULTS_STOP:
      // Stop reaches both workflows, whichever one is running.
      for (auto& workflow : workflows_) workflow->Stop();
      break;
    case IDC_RESULTS_OPEN: OpenCurrent(); break;
    case IDC_RESULTS_SHOW_IN_EXPLORER: ShowCurrentInExplorer(); break;
    case IDC_RESULTS_COPY_PATH: CopyCurrentPath(); break;
    case IDC_RESULTS_OPEN_REPORTS: Say(OpenReportFolder(window_, reportFolder_)); break;
    case IDC_RESULTS_CLOSE:
    // IDCANCEL comes from Escape through IsDialogMessageW; it and Close hide the window as
    // WM_CLOSE does.
    case IDCANCEL: ::ShowWindow(window_, SW_HIDE); break;
    default: break;
  }
}

LRESULT ResultsWindow::Notify(const NMHDR& header) {
  // While patches move, the list stays the one whose marks they are.
  if (header.idFrom == IDC_RESULTS_TABS && header.code == TCN_SELCHANGING) return running_ ? TRUE : FALSE;
  if (header.idFrom == IDC_RESULTS_TABS && header.code == TCN_SELCHANGE) {
    // An index outside tabList_ is ignored.
    const auto at = static_cast<std::size_t>(::SendMessageW(Item(IDC_RESULTS_TABS), TCM_GETCURSEL, 0, 0));
    if (at < tabList_.size()) ShowTab(tabList_[at]);
    return 0;
  }
  // Only the list's notifications are passed on; all others return 0.
  if (header.idFrom == IDC_RESULTS_LIST) list_.Notice(header);
  return 0;
}

void ResultsWindow::ShowRunning(bool running) {
  running_ = running;
  HWND bar = Item(IDC_RESULTS_PROGRESS);
  // ShowProgress removes the marquee style once a total arrives, so each run puts it back here.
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
  // Focus is moved to the list only when this window is active and its focus is gone, outside it,
  // or on a disabled control.
  if (::GetActiveWindow() == window_ && (focus == nullptr || !::IsChild(window_, focus) || !::IsWindowEnabled(focus)))
    ::SetFocus(Item(IDC_RESULTS_LIST));
}

void ResultsWindow::ShowProgress(std::uint64_t done, std::uint64_t total) {
  // With no total the marquee stays. Otherwise the position runs from 0 to 1000, so 3 of 8 done
  // gives 375.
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

void ResultsWindow::ShowProblems(const app::ActionEnd& end) { ShowMoveProblems(window_, end); }

std::optional<app::MarkRules> ResultsWindow::AskMarkRules(const app::MarkRules& current) {
  return win32::AskMarkRules(instance_, window_, current);
}

std::optional<std::string> ResultsWindow::AskFolder(const std::string& startIn, const std::string& offer) {
  // The folder dialog gets a fixed title, the offered folder and the folder to start in.
  return win32::AskFolder(instance_, window_, L"Move the marked patches into", offer, startIn);
}

bool ResultsWindow::AskToGoAhead(const std::string& caption, const std::string& question) {
  return win32::AskToGoAhead(window_, caption, question);
}

app::MoveAnswer ResultsWindow::AskToMove(const app::MoveQuestionText& asked) {
  return win32::AskToMove(instance_, window_, asked);
}

void ResultsWindow::Say(const std::string& message) {
  // Ignored before the window exists.
  if (window_ != nullptr) SetLabelText(Item(IDC_RESULTS_STATUS), Wide(message));
}

std::optional<std::string> ResultsWindow::CurrentPatch() const {
  const long long member = list_.CurrentMember();
  if (member < 0) return std::nullopt;
  // The list's member index indexes the shown model's members directly.
  return model_->Groups().members[static_cast<std::size_t>(member)];
}

void ResultsWindow::OpenCurrent() {
  // Nothing happens with no member selected; otherwise the action's sentence goes to the status
  // line.
  if (const std::optional<std::string> path = CurrentPatch()) Say(OpenPatch(window_, *path));
}

void ResultsWindow::ShowCurrentInExplorer() {
  if (const std::optional<std::string> path = CurrentPatch()) Say(ShowPatchInExplorer(window_, *path));
}

void ResultsWindow::CopyCurrentPath() {
  if (const std::optional<std::string> path = CurrentPatch()) Say(CopyPatchPath(window_, *path));
}

}  // namespace pchdupes::win32
