// "Import a pack ..." on Windows: a modeless dialog from the IDD_IMPORT
// template, its list view virtual (each cell is asked of the import as it
// is drawn), the comparison in the Results window's pane. What it decides
// is in app::ImportWorkflow; this class shows it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "comparison_pane.h"
#include "import_workflow.h"

namespace pchdupes::win32 {

class ImportWindow : private app::ImportWorkflowView {
public:
  explicit ImportWindow(HINSTANCE instance);
  // Stops the work in progress and waits for it.
  ~ImportWindow() override;
  ImportWindow(const ImportWindow&) = delete;
  ImportWindow& operator=(const ImportWindow&) = delete;

  // Shows the window over `owner`, made the first time, with the fields the
  // main window gives (see ImportWorkflow::Begin).
  void Open(HWND owner, const app::ImportStart& start);
  HWND Window() const { return dialog_; }
  // Tab and the keys of a dialog for the window, from the program's loop.
  bool TakesMessage(MSG& message) const;

private:
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Setup();
  void Command(int id, int code, HWND control);
  void Notice(const NMHDR& header);
  void FillCell(LVITEMW& item) const;
  void ToggleRow(int row);
  void SelectionChanged();
  void ChoosePack(bool archive);
  void ChooseLibrary();
  void UpdateButtons();
  HWND Item(int id) const { return ::GetDlgItem(dialog_, id); }
  void SetItemText(int id, const std::string& text);

  void ShowStatus(const std::string& line) override;
  void ShowRunning(bool running) override;
  void ShowProgress(std::uint64_t done, std::uint64_t total) override;
  void ListChanged() override;
  void FieldsChanged() override;
  void ShowProblems(const app::ActionEnd& end) override;
  bool AskToGoAhead(const std::string& caption, const std::string& question) override;

  HINSTANCE instance_;
  HWND dialog_ = nullptr;
  // The fields are being set from the workflow: their changes are not the user's.
  bool settingFields_ = false;
  std::size_t shownRows_ = 0;
  ComparisonPane pane_;
  app::ImportWorkflow workflow_;
};

}  // namespace pchdupes::win32
