// The Results window on Windows, in plain Win32 controls: the duplicate
// groups of the last run in a list view with a check box per patch, the
// filter, Mark by rule, the moves to the Recycle Bin or into a folder with
// their confirmation, progress and Stop, Undo, the files and folders that
// failed, and the comparison of the selected patch with the one its group
// keeps. When the run looked for similar patches, a Similar tab shows their
// groups in the same list, with each member's distance to its group's first
// patch, marked by hand and moved and undone as duplicates are. What it
// decides is in one app::ResultsModel per kind of group; the moves are the
// core's.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/search_observer.h"
#include "results_model.h"
#include "search_result.h"

namespace pchdupes::win32 {

class ResultsWindow {
public:
  explicit ResultsWindow(HINSTANCE instance);
  // Stops a move in progress and waits for it.
  ~ResultsWindow();
  ResultsWindow(const ResultsWindow&) = delete;
  ResultsWindow& operator=(const ResultsWindow&) = delete;

  // Registers the window classes of the window and of those it asks with.
  static bool Register(HINSTANCE instance);

  // Shows a search's result and its similar patches (TakeSimilarResult),
  // `reportFolder` where its reports are; the window is made the first
  // time. The Similar tab is there when the search looked for them or a
  // move from an earlier one can still be undone. The filters are emptied,
  // the marks too; Undo's journals stay.
  void ShowResult(HWND owner, app::SearchResult result, app::SearchResult similar, const std::string& reportFolder);
  HWND Window() const { return window_; }
  bool CanUndo() const { return models_[0].CanUndo() || models_[1].CanUndo(); }
  // Whether messages are the window's (for the main loop's IsDialogMessage).
  bool TakesMessage(MSG& message) const;

private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The list's messages before the list has them.
  static LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool Create(HWND owner);
  void CreateControls();
  void Layout();
  void Command(int id, int code);
  LRESULT Notify(const NMHDR& header);
  // The tabs in their order: the duplicates, the similar patches when the
  // run looked for them, the errors.
  enum class Tab { Duplicates, Similar, Errors };
  const std::vector<Tab>& Tabs() const { return tabs_; }
  void ShowTab(Tab tab);
  // The list shows the groups of models_[model]: the duplicates or the
  // similar patches, each with its own marks, filter and Undo.
  void ShowGroupsOf(std::size_t model);
  bool ShowsSimilar() const { return shown_ == 1; }

  // The list from the model: rows for the groups on show and their members.
  void FillList();
  // The texts of a group's rows and its members' check boxes, as the model
  // has them now.
  void UpdateGroup(std::size_t group);
  void UpdateAllRows();
  // Marks or clears the patch on a row, saying why when the model refuses;
  // whether the row's box now shows `mark`.
  bool SetMarkOnRow(int row, bool mark);
  void ToggleMarkOnRow(int row);
  // A group's members in the order the sort gives.
  std::vector<std::size_t> SortedMembers(std::size_t group) const;
  void SortBy(int column);
  void ShowTexts();
  void UpdateButtons();
  // The member on a row, or -1 for a group row or none.
  long long MemberOnRow(int row) const;
  long long CurrentMember() const;
  void CompareCurrent();

  void MarkByRule();
  void Move(bool trash);
  void Undo();
  // How a move or undo ended: not yet, what it did, or why it failed.
  using Outcome = std::variant<std::monostate, TResolveResult, TUndoResult, std::string>;
  // A move or undo as the worker runs it, reporting to the observer and
  // looking at the stop flag; what it throws ends it as a failure.
  using WorkerTask = std::function<Outcome(SearchObserver* observer, const std::atomic<bool>& stop)>;
  // Runs the task on the worker, the window busy meanwhile (the buttons
  // off, the progress bar moving); its end comes back to the window as
  // Finished.
  void StartWorker(WorkerTask task);
  // A move or undo ended on the worker; its outcome is in outcome_.
  void Finished();
  void Say(const std::string& message);

  // The selected patch's path while it is still on the disk; nothing when
  // no patch is selected, or when it is gone, which the status line says.
  std::optional<std::string> CurrentPatchOnDisk();
  void OpenCurrent();
  void ShowCurrentInExplorer();
  void CopyCurrentPath();

  HWND Item(int id) const { return ::GetDlgItem(window_, id); }

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT fixedFont_ = nullptr;
  UINT dpi_ = 96;

  // The duplicates' model and the similar patches'; model_ is the one the
  // list shows.
  app::ResultsModel models_[2];
  std::size_t shown_ = 0;
  app::ResultsModel* model_ = &models_[0];
  app::SearchResult result_;
  app::SearchResult similar_;
  // The tabs of the result shown, set with it.
  std::vector<Tab> tabs_;
  std::string reportFolder_;
  // Row i of the list: a member's place in the model, or -(g + 1) for group g.
  std::vector<long long> rows_;
  // The first row of each group on show, by group; -1 when hidden.
  std::vector<int> firstRow_;
  // The list is being filled or set from the model: its changes are not
  // the user's.
  bool filling_ = false;
  // The members are sorted within their groups by a column (a click on its
  // heading; again for the other way round); -1 keeps the list's order.
  int sortColumn_ = -1;
  bool sortAscending_ = true;

  // The move or undo on its own thread.
  std::thread worker_;
  bool running_ = false;
  // The model whose marks the move or undo acts on.
  app::ResultsModel* runningModel_ = nullptr;
  std::atomic<bool> stop_{false};
  Outcome outcome_;
  std::string journalPath_;

  std::vector<KeepRule> rules_{KeepRule::First};
  std::vector<std::string> protectedFolders_;
  bool includeAllComparedMissing_ = false;
};

}  // namespace pchdupes::win32
