// The program's working window: the root folder, the options, the sections
// to compare, a run with its progress, and the way to the About box.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "search.h"
#include "search_run.h"
#include "section_set.h"

class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QFileDialog;
class QPushButton;

namespace Ui {
class FormMain;
}

namespace pchdupes {

class TFormAbout;

class TFormMain : public QWidget {
  Q_OBJECT

public:
  explicit TFormMain(QWidget* parent = nullptr);
  ~TFormMain() override;

  // The box the About button shows; it must outlive this window.
  void SetAboutBox(TFormAbout* about) { FAbout = about; }

  // Where a run writes its reports: the first choice (AppPath unless set)
  // when it can be written, else the fallback (the per-user data folder
  // unless set), made when needed.
  void SetReportFolder(const QString& folder) { FReportFolder = folder; }
  QString ReportFolder() const { return FReportFolder; }
  void SetFallbackReportFolder(const QString& folder) { FFallbackReportFolder = folder; }
  // Where the last run wrote, or tried to write, its reports.
  QString UsedReportFolder() const { return FUsedReportFolder; }

  // The section slot a section check box stands for, by its object name;
  // -1 for any other name.
  static int SlotOf(const QString& boxName);

  TSectionSet Filter() const { return FFilter; }
  QString StartPath() const { return FStartPath; }
  // Not to be read while Running(): the run owns it then.
  const TSearch& Search() const { return FSearch; }
  bool Running() const { return FRun.Running(); }
  // See SearchRun::SetStatusHook.
  void SetRunStatusHook(SearchRun::StatusHook hook) { FRun.SetStatusHook(std::move(hook)); }

signals:
  // A run has ended and its controls are enabled again.
  void RunFinished();
  // The Results button was pressed; the results window, when the program
  // has one, is shown as well.
  void ResultsRequested();

protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter presses the focused button, or else "Do It !", as in a dialog.
  void keyPressEvent(QKeyEvent* event) override;

private:
  void FormCreate();
  void FormDestroy();
  void EditStartPathChange();
  void BitBtnBrowseClick();
  void BitBtnDoItClick();
  void BitBtnExitClick();
  void CheckBoxFilterClick(QCheckBox* sender);
  void BitBtnSectionAllClick(QPushButton* sender);
  void BitBtnSectionNoneClick(QPushButton* sender);
  void BitBtnAboutClick();
  void BitBtnResultsClick();

  void ClearFilter();
  void IncludeFilter(int slot);
  void ExcludeFilter(int slot);
  void CheckGroup(int groupTag);
  void UncheckGroup(int groupTag);

  void RunEnded();
  void EnableRunControls();
  void ShowStatus(const QString& line);
  void ShowPair(const QString& first, const QString& second);
  void ShowProgress(const SearchProgress& progress);
  void ShowResults();
  // Whether the results window has a move that Undo would put back.
  bool ResultsCanUndo() const;
  QString ChooseReportFolder() const;

  std::unique_ptr<Ui::FormMain> ui;
  QFileDialog* OpenDialog;
  TFormAbout* FAbout = nullptr;
  QWidget* FResults = nullptr;

  // The folder Browse opens in: the root at first, then the last choice.
  QString FBrowseInitialDir;

  QString FStartPath;
  TSectionSet FFilter;
  QString FReportFolder;
  QString FFallbackReportFolder;
  QString FUsedReportFolder;
  // A run has ended since the results window last took its result.
  bool FResultsStale = true;
  // The search state; FRun must go first, as it waits for a run on FSearch.
  TSearch FSearch;
  SearchRun FRun;
};

}  // namespace pchdupes
