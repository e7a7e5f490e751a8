// The Results window's list view bound to an app::ResultTable: the list
// holds no rows of its own, so each cell's text and box is asked of the
// table as it is drawn; a click on a box or Space ticks through the table,
// a click on a heading sorts it. The window switches the list between its
// tables (duplicates, similar patches) and hears of what the user did.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <string>

#include "result_table.h"

namespace pchdupes::win32 {

class ResultsList {
public:
  // What the list tells its window.
  class Owner {
  public:
    virtual ~Owner() = default;
    // While a move owns the marks, no box is ticked or cleared.
    virtual bool MarksLocked() const = 0;
    // After a tick: why the table refused it, or empty.
    virtual void Say(const std::string& message) = 0;
    // Another row was selected.
    virtual void SelectionChanged() = 0;
    // A double click on a row, and Ctrl+C.
    virtual void OpenAsked() = 0;
    virtual void CopyAsked() = 0;
  };

  ResultsList() = default;
  ResultsList(const ResultsList&) = delete;
  ResultsList& operator=(const ResultsList&) = delete;

  // Binds the list control `list` (made with LVS_OWNERDATA) to `table`:
  // its columns, styles and box handling. `owner` must outlive the control.
  void Attach(HWND list, UINT dpi, app::ResultTable& table, Owner& owner);
  HWND Control() const { return list_; }
  app::ResultTable& Table() const { return *table_; }

  // The list shows `table` from now on, with its headings and its sort.
  void Show(app::ResultTable& table);
  // The rows again from the table, none selected.
  void Fill();
  // The rows of one group, or all of them, drawn again.
  void RedrawGroup(std::size_t group);
  void RedrawAll();
  // The columns keep their share of the list at another DPI.
  void SetDpi(UINT dpi);

  // The member on the selected row, or -1 for a group row or none.
  long long CurrentMember() const;

  // A WM_NOTIFY from the list.
  void Notice(const NMHDR& header);

private:
  // The list's messages before the list has them.
  static LRESULT CALLBACK Procedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR self);
  long long MemberOnRow(int row) const;
  // Marks or clears the patch on a row, saying why when the table refuses;
  // whether the row's box now shows `mark`.
  bool SetMarkOnRow(int row, bool mark);
  void ToggleMarkOnRow(int row);
  // Space: the table's TickAll over every selected row.
  void TickSelectedRows();
  void SortBy(int column);
  void ShowSortArrows();
  // A cell's text and box for LVN_GETDISPINFO.
  void FillCell(LVITEMW& item) const;
  std::wstring CellText(int row, int column) const;

  HWND list_ = nullptr;
  UINT dpi_ = 96;
  app::ResultTable* table_ = nullptr;
  Owner* owner_ = nullptr;
  // The list is being set from the table: its changes are not the user's.
  bool filling_ = false;
};

}  // namespace pchdupes::win32
