// "Import a pack ...": the pack, the library and the folder inside it, the
// check with its progress and Stop, the list of the pack's patches with the
// ticks of those to copy, the comparison of the selected one with the
// library patch it names, the copy and its Undo. What it decides is in
// app::ImportWorkflow; this window shows it with Qt widgets.
#pragma once

#include <QWidget>

#include "import_workflow.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace pchdupes {

namespace results {
class PatchComparePane;
}

class ImportWindow : public QWidget, private app::ImportWorkflowView {
  Q_OBJECT

public:
  explicit ImportWindow(QWidget* parent = nullptr);
  ~ImportWindow() override;

  // Opens with the fields the main window gives (see ImportWorkflow::Begin).
  void Begin(const app::ImportStart& start);
  // Where the copies' journals go.
  void SetJournalFolder(const QString& folder);
  // The core's steps the import runs (see ImportWorkflow::SetSteps).
  void SetSteps(app::ImportSteps steps) { workflow_.SetSteps(std::move(steps)); }
  const app::ImportWorkflow& Workflow() const { return workflow_; }

signals:
  // A check, a copy or an undo has ended.
  void WorkEnded();

private:
  void BuildControls();
  void UpdateButtons();
  void FillList();
  void ShowComparison();
  void ChoosePackFolder();
  void ChoosePackArchive();
  void ChooseLibrary();

  void ShowStatus(const std::string& line) override;
  void ShowRunning(bool running) override;
  void ShowProgress(std::uint64_t done, std::uint64_t total) override;
  void ListChanged() override;
  void FieldsChanged() override;
  void ShowProblems(const app::ActionEnd& end) override;
  bool AskToGoAhead(const std::string& caption, const std::string& question) override;

  QLineEdit* pack_ = nullptr;
  QLineEdit* library_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QLabel* comparing_ = nullptr;
  QPushButton* check_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTableWidget* list_ = nullptr;
  QLabel* counts_ = nullptr;
  results::PatchComparePane* pane_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* undo_ = nullptr;
  QLabel* status_ = nullptr;
  // The list is being filled: its item changes are not the user's.
  bool filling_ = false;
  app::ImportWorkflow workflow_;
};

}  // namespace pchdupes
