// The Results window on Windows, in plain Win32 controls: the duplicate
// groups of the last run in a list view with a check box per patch, the
// path filter, Mark by rule, the moves to the Recycle Bin or into a folder with
// their confirmation, progress and Stop, Undo, the files and folders that
// failed, and the comparison of the selected patch with the one its group
// keeps. When the run looked for similar patches, a Similar tab shows their
// groups in the same list, with each member's distance to its group's first
// patch, marked by hand and moved and undone as duplicates are. What it
// shows is in one app::ResultTable per kind of group and the app::ResultTabs
// over both; the moves are the core's. The list, the comparison pane, the
// controls' places and the boxes it asks with are each in a file of their
// own; the window binds them together.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comparison_pane.h"
#include "move_workflow.h"
#include "result_table.h"
#include "result_tabs.h"
#include "results_list.h"
#include "results_model.h"
#include "search_result.h"

namespace pchdupes::win32 {

class ResultsWindow : private app::MoveWorkflowView, private app::ResultTabsView, private ResultsList::Owner {
public:
  explicit ResultsWindow(HINSTANCE instance);
  // Stops a move in progress and waits for it.
  ~ResultsWindow() override;
  ResultsWindow(const ResultsWindow&) = delete;
  ResultsWindow& operator=(const ResultsWindow&) = delete;

  // Registers the window classes of the window and of those it asks with.
  static bool Register(HINSTANCE instance);

  // Shows a search's result and its similar patches (TakeSimilarResult),
  // `reportFolder` where its reports are; the window is made the first
  // time. The Similar tab is there when the search looked for them or a
  // move from an earlier one can still be undone. The path filters are emptied,
  // the marks too; Undo's journals stay.
  void ShowResult(HWND owner, app::SearchResult result, app::SearchResult similar, const std::string& reportFolder);
  HWND Window() const { return window_; }
  bool CanUndo() const { return tables_[0].Model().CanUndo() || tables_[1].Model().CanUndo(); }
  // Whether messages are the window's (for the main loop's IsDialogMessage).
  bool TakesMessage(MSG& message) const;

private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool Create(HWND owner);
  void FitIntoWorkArea();
  void Command(int id, int code);
  LRESULT Notify(const NMHDR& header);
  void ChangeDpi(UINT dpi, const RECT& suggested);
  void ShowTab(app::ResultTab tab);
  // The list shows the groups of tables_[table]: the duplicates or the
  // similar patches, each with its own marks, path filter and Undo.
  void ShowGroupsOf(std::size_t table);
  bool ShowsSimilar() const { return shown_ == 1; }
  void ShowTabs(const std::vector<app::ResultTab>& tabs, const std::vector<std::string>& titles) override;
  // The table whose model it is.
  app::ResultTable& TableOf(const app::ResultsModel& model);

  // The list from the table: its rows, and their texts as it has them now.
  void FillList();
  void UpdateAllRows();
  void ShowTexts();
  void UpdateButtons();
  void CompareCurrent();

  // What the list tells.
  bool MarksLocked() const override { return running_; }
  void SelectionChanged() override;
  void OpenAsked() override { OpenCurrent(); }
  void CopyAsked() override { CopyCurrentPath(); }

  // The workflow of the list on show: its marks, moves and Undo.
  app::MoveWorkflow& Workflow() { return *workflows_[shown_]; }
  // What the workflows show and ask.
  void ShowStatus(const std::string& line) override { Say(line); }
  void ShowRunning(bool running) override;
  void ShowProgress(std::uint64_t done, std::uint64_t total) override;
  void MarksChanged() override;
  void ListChanged() override;
  void ShowProblems(const app::ActionEnd& end) override;
  std::optional<app::MarkRules> AskMarkRules(const app::MarkRules& current) override;
  std::optional<std::string> AskFolder(const std::string& startIn, const std::string& offer) override;
  bool AskToGoAhead(const std::string& caption, const std::string& question) override;
  app::MoveAnswer AskToMove(const app::MoveQuestionText& question) override;
  void Say(const std::string& message) override;

  // The selected patch's path; nothing when no patch is selected.
  std::optional<std::string> CurrentPatch() const;
  void OpenCurrent();
  void ShowCurrentInExplorer();
  void CopyCurrentPath();

  HWND Item(int id) const { return ::GetDlgItem(window_, id); }

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = 96;

  // Tells the window what a table changed, while its list is the one shown.
  struct TableBinding : app::ResultTableView {
    ResultsWindow* window = nullptr;
    std::size_t table = 0;
    void RowsChanged() override;
    void GroupChanged(std::size_t group) override;
  };
  // The duplicates' table and the similar patches'; table_ is the one the
  // list shows, model_ its model.
  app::ResultTable tables_[2];
  TableBinding bindings_[2];
  std::size_t shown_ = 0;
  app::ResultTable* table_ = &tables_[0];
  app::ResultsModel* model_ = &tables_[0].Model();
  app::ResultTabs tabs_{tables_[0].Model(), tables_[1].Model()};
  ResultsList list_;
  ComparisonPane comparison_;
  // The tabs as the tab control has them, and the one shown.
  std::vector<app::ResultTab> tabList_;
  std::vector<std::string> tabTitles_;
  app::ResultTab tab_ = app::ResultTab::Duplicates;
  std::string reportFolder_;
  // The path filter's text is being set from the table: its changes are
  // not the user's.
  bool settingFilter_ = false;

  // One per model, each acting on its marks; one works at a time, and the
  // list shows its model meanwhile.
  std::unique_ptr<app::MoveWorkflow> workflows_[2];
  bool running_ = false;
};

}  // namespace pchdupes::win32
