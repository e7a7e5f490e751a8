#include "results_list.h"

#include <iterator>

#include "control_ids.h"
#include "window_helpers.h"

namespace pchdupes::win32 {

namespace {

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

void ResultsList::Attach(HWND list, UINT dpi, app::ResultTable& table, Owner& owner) {
  list_ = list;
  dpi_ = dpi;
  table_ = &table;
  owner_ = &owner;
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
  // The list holds no rows: each row's texts and box are asked for when it
  // is drawn, so that a result of any size fills and filters at once.
  ::SendMessageW(list, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
  ::SetWindowSubclass(list, Procedure, 0, reinterpret_cast<DWORD_PTR>(this));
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
}

void ResultsList::Show(app::ResultTable& table) {
  const bool other = &table != table_;
  table_ = &table;
  if (other) {
    for (const app::ResultColumn column : {app::ResultColumn::Content, app::ResultColumn::Report}) {
      const std::wstring text = Wide(table_->Heading(column));
      LVCOLUMNW heading{};
      heading.mask = LVCF_TEXT;
      heading.pszText = const_cast<wchar_t*>(text.c_str());
      ::SendMessageW(list_, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
    }
  }
  // Each table keeps its own sort.
  ShowSortArrows();
}

void ResultsList::Fill() {
  filling_ = true;
  // The selection is of rows, which now hold other patches.
  LVITEMW cleared{};
  cleared.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&cleared));
  ::SendMessageW(list_, LVM_SETITEMCOUNT, table_->Rows().size(), 0);
  filling_ = false;
  RedrawAll();
}

void ResultsList::RedrawGroup(std::size_t group) {
  const int first = table_->FlatRowOfGroup(group);
  if (first < 0) return;
  const int last = first + static_cast<int>(table_->Model().Groups().GroupSize(group));
  ::SendMessageW(list_, LVM_REDRAWITEMS, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
}

void ResultsList::RedrawAll() { ::InvalidateRect(list_, nullptr, TRUE); }

void ResultsList::SetDpi(UINT dpi) {
  dpi_ = dpi;
  for (int column = 0; column < app::kResultColumnCount; ++column)
    ::SendMessageW(list_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), Scale(kColumns[column].width, dpi_));
}

long long ResultsList::MemberOnRow(int row) const {
  const std::vector<app::ResultRow>& rows = table_->Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return -1;
  const app::ResultRow& at = rows[static_cast<std::size_t>(row)];
  return at.group ? -1 : static_cast<long long>(at.index);
}

long long ResultsList::CurrentMember() const {
  if (list_ == nullptr) return -1;
  return MemberOnRow(static_cast<int>(::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
}

bool ResultsList::SetMarkOnRow(int row, bool mark) {
  const long long member = MemberOnRow(row);
  // A group row has no box to tick; a move in progress owns the marks.
  if (member < 0 || owner_->MarksLocked()) return false;
  const auto at = static_cast<std::size_t>(member);
  if (table_->Model().IsMarked(at) == mark) return true;
  const std::string why = table_->Tick(at, mark);
  owner_->Say(why);
  return why.empty();
}

void ResultsList::TickSelectedRows() {
  if (owner_->MarksLocked()) return;
  std::vector<app::ResultRow> selected;
  const std::vector<app::ResultRow>& rows = table_->Rows();
  for (int row = -1;;) {
    row = static_cast<int>(::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
    if (row < 0 || row >= static_cast<int>(rows.size())) break;
    selected.push_back(rows[static_cast<std::size_t>(row)]);
  }
  owner_->Say(table_->TickAll(selected));
}

void ResultsList::ToggleMarkOnRow(int row) {
  const long long member = MemberOnRow(row);
  if (member >= 0) SetMarkOnRow(row, !table_->Model().IsMarked(static_cast<std::size_t>(member)));
}

LRESULT CALLBACK ResultsList::Procedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
  // A box set from outside (a test robot, an assistive tool) through the
  // list's own message: the list keeps no boxes, so the mark goes to the
  // model, and what else the message sets to the list.
  if (message == LVM_SETITEMSTATE && lParam != 0 && static_cast<int>(wParam) >= 0) {
    LVITEMW item = *reinterpret_cast<const LVITEMW*>(lParam);
    if ((item.stateMask & LVIS_STATEIMAGEMASK) != 0) {
      auto* bound = reinterpret_cast<ResultsList*>(self);
      const bool mark = ((item.state & LVIS_STATEIMAGEMASK) >> 12) == 2;
      const bool shown = bound->SetMarkOnRow(static_cast<int>(wParam), mark);
      item.stateMask &= ~UINT{LVIS_STATEIMAGEMASK};
      if (item.stateMask != 0) ::DefSubclassProc(list, message, wParam, reinterpret_cast<LPARAM>(&item));
      return shown ? TRUE : FALSE;
    }
  }
  // Space ticks or clears the boxes of every selected patch at once. The
  // list's own Space would select the focused row alone first, so it never
  // has the key (nor the character it makes).
  const bool plainSpace = (::GetKeyState(VK_CONTROL) & 0x8000) == 0 && (::GetKeyState(VK_SHIFT) & 0x8000) == 0;
  if (message == WM_KEYDOWN && wParam == VK_SPACE && plainSpace) {
    reinterpret_cast<ResultsList*>(self)->TickSelectedRows();
    return 0;
  }
  if ((message == WM_KEYUP && wParam == VK_SPACE && plainSpace) || (message == WM_CHAR && wParam == L' ')) return 0;
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(list, Procedure, 0);
  return ::DefSubclassProc(list, message, wParam, lParam);
}

void ResultsList::SortBy(int column) {
  table_->SortByClick(static_cast<app::ResultColumn>(column));
  ShowSortArrows();
}

void ResultsList::ShowSortArrows() {
  const int sorted = table_->SortColumn() ? static_cast<int>(*table_->SortColumn()) : -1;
  HWND heading = reinterpret_cast<HWND>(::SendMessageW(list_, LVM_GETHEADER, 0, 0));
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

void ResultsList::FillCell(LVITEMW& item) const {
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

std::wstring ResultsList::CellText(int row, int column) const {
  const app::ResultRow& at = table_->Rows()[static_cast<std::size_t>(row)];
  const auto id = static_cast<app::ResultColumn>(column);
  std::wstring text = Wide(table_->Text(at, id));
  // The list draws no tree: members are set in under their group.
  if (!at.group && id == app::ResultColumn::Patch) return L"    " + text;
  if (id == app::ResultColumn::Folder) {
    const int width =
        static_cast<int>(::SendMessageW(list_, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    return ElidedFromTheLeft(list_, text, width - Scale(12, dpi_));
  }
  return text;
}

void ResultsList::Notice(const NMHDR& header) {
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
      ::SendMessageW(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) != 0) ToggleMarkOnRow(hit.iItem);
      return;
    }
    case LVN_COLUMNCLICK: SortBy(reinterpret_cast<const NMLISTVIEW*>(&header)->iSubItem); return;
    // A double click opens the patch, as Explorer does.
    case NM_DBLCLK: owner_->OpenAsked(); return;
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<const NMLVKEYDOWN*>(&header)->wVKey;
      // Ctrl+C copies the selected patch's whole path (Space is taken
      // before the list has it, in Procedure).
      if (key == 'C' && (::GetKeyState(VK_CONTROL) & 0x8000) != 0) owner_->CopyAsked();
      return;
    }
    case LVN_ITEMCHANGED: {
      const auto& change = *reinterpret_cast<const NMLISTVIEW*>(&header);
      if (!filling_ && (change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_SELECTED) != 0)
        owner_->SelectionChanged();
      return;
    }
    default: return;
  }
}

}  // namespace pchdupes::win32
