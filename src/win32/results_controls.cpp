/*
 * Builds, places and switches the Results window's child controls. CreateResultsControls makes
 * every control once, in tab order, with a zero rectangle. LayOutResultsControls then computes
 * every position from the current client rectangle, scaling 96-DPI figures by the window's DPI.
 * The Duplicates and Errors controls are placed in the same area inside the tab control and are
 * told apart only by visibility. Both sets are created visible, so ShowControlsOfTab is what
 * leaves just one showing. ResultsSmallestSize supplies the minimum window size used when the
 * window is tracked or fitted.
 */
#include "results_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "control_ids.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

// The room the rows below the tabs take, in pixels at 96 DPI.
constexpr int kBottom = 132;

// The controls that show on one tab only.
constexpr int kDuplicatesTab[] = {IDC_RESULTS_MODE, IDC_RESULTS_PATH_FILTER_LABEL, IDC_RESULTS_PATH_FILTER, IDC_RESULTS_SHOWN,
                                  IDC_RESULTS_LIST, IDC_RESULTS_COMPARE};
// These overlap the duplicates-tab controls on screen; only one of the two id lists is shown at a
// time.
constexpr int kErrorsTab[] = {IDC_RESULTS_ERRORS_LABEL, IDC_RESULTS_ERRORS, IDC_RESULTS_UNREADABLE_LABEL,
                              IDC_RESULTS_UNREADABLE};

}  // namespace

SIZE ResultsSmallestSize(HWND window, UINT dpi) {
  // The minimum client size becomes an outer size at this DPI, then is capped by the work area. At
  // 200% the 440-row minimum client needs about 880 rows plus frame, so on a work area 700 rows
  // high the minimum height becomes 700.
  SIZE smallest = OuterSize(kResultsMinimumClient.cx, kResultsMinimumClient.cy, kResultsStyle, dpi);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // If the monitor info cannot be read, the uncapped size is returned.
  if (::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    smallest.cx = std::min<LONG>(smallest.cx, monitor.rcWork.right - monitor.rcWork.left);
    smallest.cy = std::min<LONG>(smallest.cy, monitor.rcWork.bottom - monitor.rcWork.top);
  }
  return smallest;
}

void CreateResultsControls(HWND window, HINSTANCE instance, UINT dpi, HFONT font) {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  constexpr DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD label = child | SS_LEFT | SS_NOPREFIX;
  // Creation order is the tab order; the places come with the layout.
  const std::vector<ControlSpec> controls = {
      {IDC_RESULTS_TABS, WC_TABCONTROLW, L"", child | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 0, 0},
      {IDC_RESULTS_MODE, L"STATIC", L"", label, 0, 0, 0, 0},
      {IDC_RESULTS_PATH_FILTER_LABEL, L"STATIC", L"&Filter:", child | SS_LEFT, 0, 0, 0, 0},
      {IDC_RESULTS_PATH_FILTER, L"EDIT", L"", child | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0},
      {IDC_RESULTS_SHOWN, L"STATIC", L"", label, 0, 0, 0, 0},
      {IDC_RESULTS_LIST, WC_LISTVIEWW, L"",
       child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, 0, 0, 0, 0},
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
  // Every control starts with a zero rectangle and stays unseen in place until
  // LayOutResultsControls runs.
  CreateControls(window, instance, controls, dpi, font);
  AddWholeTextTip(::GetDlgItem(window, IDC_RESULTS_STATUS));
  // The tab control lies under the controls it holds.
  ::SetWindowPos(::GetDlgItem(window, IDC_RESULTS_TABS), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SendMessageW(::GetDlgItem(window, IDC_RESULTS_PROGRESS), PBM_SETRANGE32, 0, 1000);
}

// Every place is recomputed from the client rectangle on each call, so it can run on any resize or
// DPI change without remembering earlier layouts.
void LayOutResultsControls(HWND window, UINT dpi, HFONT font) {
  RECT client;
  ::GetClientRect(window, &client);
  const auto s = [dpi](int pixels) { return Scale(pixels, dpi); };
  const auto item = [window](int id) { return ::GetDlgItem(window, id); };
  const int width = client.right, height = client.bottom;
  // A very small client area can give negative sizes; they are clamped to zero, which leaves the
  // control invisible rather than passing a negative size.
  const auto place = [&](int id, int left, int top, int w, int h) {
    ::SetWindowPos(item(id), nullptr, left, top, std::max(w, 0), std::max(h, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  // The tab control fills the client less an 8-pixel margin and the kBottom strip. At 96 DPI in a
  // 960x680 client it spans 8 to 952 across and 8 to 548 down.
  RECT tabs{s(8), s(8), width - s(8), height - s(kBottom)};
  place(IDC_RESULTS_TABS, tabs.left, tabs.top, tabs.right - tabs.left, tabs.bottom - tabs.top);
  // TCM_ADJUSTRECT with FALSE shrinks this copy to the display area below the tab strip, where the
  // page controls go.
  RECT inside = tabs;
  ::SendMessageW(item(IDC_RESULTS_TABS), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inside));
  const int left = inside.left + s(4), right = inside.right - s(4);
  const int innerWidth = right - left;
  int top = inside.top + s(4);

  place(IDC_RESULTS_MODE, left, top, innerWidth, s(26));
  top += s(30);
  place(IDC_RESULTS_PATH_FILTER_LABEL, left, top + s(3), s(40), s(16));
  // The filter edit takes what is left between the 44-pixel label column and 180 pixels kept at
  // the right for the shown-count text (170 wide plus a gap).
  place(IDC_RESULTS_PATH_FILTER, left + s(44), top, innerWidth - s(44) - s(180), s(21));
  place(IDC_RESULTS_SHOWN, right - s(170), top + s(3), s(170), s(16));
  top += s(27);
  const int room = inside.bottom - s(4) - top;
  // The list takes three fifths of the remaining height, and the comparison pane takes the rest
  // less a 4-pixel gap. With room 400, the list gets 240 and the comparison 156.
  const int listHeight = room * 3 / 5;
  place(IDC_RESULTS_LIST, left, top, innerWidth, listHeight);
  place(IDC_RESULTS_COMPARE, left, top + listHeight + s(4), innerWidth, room - listHeight - s(4));

  // The errors tab starts again from the same top, reusing the area the duplicates controls
  // occupy.
  int errorsTop = inside.top + s(4);
  // Forty pixels are held back for the two 16-pixel labels and their gaps. The first listbox takes
  // three fifths of what remains, and the second takes everything below its own label.
  const int errorsRoom = inside.bottom - s(4) - errorsTop - s(40);
  place(IDC_RESULTS_ERRORS_LABEL, left, errorsTop, innerWidth, s(16));
  place(IDC_RESULTS_ERRORS, left, errorsTop + s(18), innerWidth, errorsRoom * 3 / 5);
  errorsTop += s(18) + errorsRoom * 3 / 5 + s(4);
  place(IDC_RESULTS_UNREADABLE_LABEL, left, errorsTop, innerWidth, s(16));
  place(IDC_RESULTS_UNREADABLE, left, errorsTop + s(18), innerWidth, inside.bottom - s(4) - errorsTop - s(18));

  // Two rows of buttons, then the totals, the reports and the status line.
  int x = s(8);
  // Row 1 starts 8 pixels below the tab control's bottom edge, and row 2 starts 31 lower (a
  // 25-pixel button plus 6 of gap).
  const int row1 = height - s(kBottom) + s(8), row2 = row1 + s(31);
  // Each at least as wide as its text, in whatever face the system gave.
  const auto button = [&](int id, int w, int y) {
    // The caption's width plus 16 pixels of padding wins when it exceeds the nominal width; x then
    // moves past the button and a 6-pixel gap.
    const int fitted = std::max(s(w), TextWidth(item(id), font) + s(16));
    place(id, x, y, fitted, s(25));
    x += fitted + s(6);
  };
  button(IDC_RESULTS_MARK_BY_RULE, 110, row1);
  button(IDC_RESULTS_CLEAR_MARKS, 90, row1);
  button(IDC_RESULTS_MOVE_TO_TRASH, 130, row1);
  button(IDC_RESULTS_MOVE_TO_FOLDER, 120, row1);
  button(IDC_RESULTS_UNDO, 75, row1);
  // Stop gets its slot even while hidden, so the progress bar starts at the same x whether or not
  // a move runs.
  button(IDC_RESULTS_STOP, 75, row1);
  // The progress bar takes whatever is left of row 1, up to the right margin.
  place(IDC_RESULTS_PROGRESS, x, row1 + s(6), width - s(8) - x, s(14));
  x = s(8);
  button(IDC_RESULTS_OPEN, 75, row2);
  button(IDC_RESULTS_SHOW_IN_EXPLORER, 120, row2);
  button(IDC_RESULTS_COPY_PATH, 90, row2);
  button(IDC_RESULTS_OPEN_REPORTS, 120, row2);
  // Close is anchored to the right edge rather than following the row-2 buttons.
  place(IDC_RESULTS_CLOSE, width - s(8) - s(75), row2, s(75), s(25));
  // At 96 DPI the three 16-pixel lines are 18 apart, and the status line ends 10 pixels above the
  // client bottom (8 + 31 + 31 + 36 + 16 = 122 of the 132).
  const int lines = row2 + s(31);
  place(IDC_RESULTS_TOTALS, s(8), lines, width - s(16), s(16));
  place(IDC_RESULTS_REPORTS, s(8), lines + s(18), width - s(16), s(16));
  place(IDC_RESULTS_STATUS, s(8), lines + s(36), width - s(16), s(16));
  ::InvalidateRect(window, nullptr, TRUE);
}

void ShowControlsOfTab(HWND window, app::ResultTab tab, bool rulesOffered) {
  const bool errors = tab == app::ResultTab::Errors;
  // A tab switch changes only visibility; the places stay as last laid out.
  for (int id : kDuplicatesTab) ::ShowWindow(::GetDlgItem(window, id), errors ? SW_HIDE : SW_SHOW);
  for (int id : kErrorsTab) ::ShowWindow(::GetDlgItem(window, id), errors ? SW_SHOW : SW_HIDE);
  ::ShowWindow(::GetDlgItem(window, IDC_RESULTS_MARK_BY_RULE), rulesOffered ? SW_SHOW : SW_HIDE);
}

}  // namespace pchdupes::win32
