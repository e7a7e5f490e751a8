// The program's working window: the root folder, the options, the sections
// to compare, a run with its progress, and the way to the About box. What it
// decides is in app::MainWindowModel; this class shows it with Qt widgets.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "search/search.h"
#include "main_window_model.h"
#include "read/section_set.h"

class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QKeyEvent;
class QFileDialog;
class QPushButton;

namespace Ui {
class FormMain;
}

namespace pchdupes {

class TFormAbout;

class TFormMain : public QWidget, private app::MainWindowView {
  Q_OBJECT

public:
  explicit TFormMain(QWidget* parent = nullptr);
  ~TFormMain() override;

  // The box the About button shows; it must outlive this window.
  void SetAboutBox(TFormAbout* about) { FAbout = about; }

  // Where a run writes its reports: the first choice (AppPath unless set)
  // when it can be written, else the fallback (the per-user data folder
  // unless set), made when needed.
  void SetReportFolder(const QString& folder) { FModel.SetReportFolder(folder.toStdString()); }
  QString ReportFolder() const { return QString::fromStdString(FModel.ReportFolder()); }
  void SetFallbackReportFolder(const QString& folder) { FModel.SetFallbackReportFolder(folder.toStdString()); }
  // Where the last run wrote, or tried to write, its reports.
  QString UsedReportFolder() const { return QString::fromStdString(FModel.UsedReportFolder()); }

  // The section slot a section check box stands for, by its object name;
  // -1 for any other name.
  static int SlotOf(const QString& boxName);

  TSectionSet Filter() const { return FModel.Filter(); }
  QString StartPath() const { return QString::fromStdString(FModel.StartPath()); }
  // Not to be read while Running(): the run owns it then.
  const TSearch& Search() const { return FModel.Search(); }
  bool Running() const { return FModel.Running(); }
  // See app::MainWindowModel::SetArchiveTest.
  void SetArchiveTest(app::MainWindowModel::ArchiveTest test) { FModel.SetArchiveTest(std::move(test)); }
  // The import window, once "Import a pack ..." has opened it.
  QWidget* ImportWindowShown() const { return FImport; }
  // See app::MainWindowModel::SetStatusHook.
  void SetRunStatusHook(app::MainWindowModel::StatusHook hook) { FModel.SetStatusHook(std::move(hook)); }

signals:
  // A run has ended and its controls are enabled again.
  void RunFinished();
  // The Results button was pressed; the results window, when the program
  // has one, is shown as well.
  void ResultsRequested();
  // "Import a pack ..." was pressed (`pack` empty) or an archive dropped;
  // the import window, when the program has one, is shown as well.
  void ImportRequested(const QString& pack);

protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter presses the focused button, or else "Do It !", as in a dialog.
  void keyPressEvent(QKeyEvent* event) override;
  // A folder dropped onto the window sets the root and an archive opens the
  // import with it; the pointer shows beforehand whether this drop would be
  // taken.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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

public:
  // Opens the import window, with `pack` when not empty, over the root
  // field's folder and the sections and "Similar within" as they are now.
  void OpenImport(const std::string& pack);

private:

  // Sets the boxes of a column as "All" or "None" left them in the model.
  void SetColumnBoxes(int groupTag, bool checked);

  // What the model shows.
  void ShowStatus(const std::string& line) override;
  void ShowPair(const std::string& first, const std::string& second) override;
  void ShowProgress(const SearchProgress& progress) override;
  void ShowRunning(bool running) override;
  bool AskToGoAhead(const std::string& question) override;
  void ShowFailure(const std::string& message) override;
  void RunEnded() override;

  void ShowResults();
  // What a drop of `dropped` does, as the model decides it.
  app::DropAction Dropped(const QMimeData* dropped) const;
  // Whether the results window has a move that Undo would put back.
  bool ResultsCanUndo() const;

  std::unique_ptr<Ui::FormMain> ui;
  QFileDialog* OpenDialog;
  TFormAbout* FAbout = nullptr;
  QWidget* FResults = nullptr;
  QWidget* FImport = nullptr;

  // A run has ended since the results window last took its result.
  bool FResultsStale = true;
  app::MainWindowModel FModel;
};

}  // namespace pchdupes
