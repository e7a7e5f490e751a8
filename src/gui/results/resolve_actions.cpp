/*
 * Binds the move workflow to the results window's widgets. The constructor makes the buttons and
 * wires each one to a workflow call. The class also serves as the workflow's view: it shows status
 * lines, progress and problems, and it asks the user through dialogs and message boxes. The
 * workflow reaches the window through a poster that queues each call onto this object's thread.
 * UpdateButtons sets every button from the workflow's state and runs again when marks change, when
 * work starts or ends, and when the rules are offered or withdrawn.
 */
#include "resolve_actions.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

#include "action_end_box.h"
#include "mark_rules_dialog.h"

namespace pchdupes::results {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The folder dialog takes a folder that is not there yet, where Qt's own
// would refuse it ("Directory not found"): the workflow offers to make it.
class TargetFolderDialog : public QFileDialog {
public:
  using QFileDialog::QFileDialog;

protected:
  // When the chosen folder does not exist yet, QDialog::accept closes the dialog as accepted and
  // skips QFileDialog's own check. AskFolder then reads the path from selectedFiles as usual.
  void accept() override {
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty() && !QFileInfo::exists(chosen.first())) {
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }
};

}  // namespace

ResolveActions::ResolveActions(QWidget* window, DuplicateTreeModel* groups, QHBoxLayout* marking, QHBoxLayout* moving)
    : QObject(window),
      window_(window),
      groups_(groups),
      workflow_(groups->Shared(), *this,
                [this](std::function<void()> call) {
                  // Dropped when this object is gone by then.
                  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
                }) {
  // The per-user data folder is the default, so a journal has somewhere to go before the window
  // sets another folder.
  SetJournalFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journals"));
  QHBoxLayout* row = marking;
  // The lambda captures row by reference, so when row is pointed at moving below, the buttons made
  // after that go into the moving row.
  auto button = [&](const QString& text, const QString& name, const QString& tip) {
    auto* b = new QPushButton(text, window);
    b->setObjectName(name);
    b->setToolTip(tip);
    row->addWidget(b);
    return b;
  };
  markByRule_ = button(tr("&Mark by rule ..."), "ButtonMarkByRule",
                       tr("Mark every patch but one in each group to be moved, by rules of your choice"));
  clearMarks_ = button(tr("Clear marks"), "ButtonClearMarks", tr("Mark no patch to be moved"));
  row = moving;
  // The stretch pushes the move, undo, progress and stop controls to the right end of their row.
  row->addStretch(1);
  moveToTrash_ = button(tr("Move to &Trash"), "ButtonMoveToTrash",
                        tr("Move the marked patches to the desktop's Trash, from where they can be restored"));
  moveToFolder_ = button(tr("Move to f&older ..."), "ButtonMoveToFolder",
                         tr("Move the marked patches into a folder, each at its path below the search's root"));
  undo_ = button(tr("&Undo"), "ButtonUndo", tr("Put back what the last move took away"));
  progress_ = new QProgressBar(window);
  progress_->setObjectName("ProgressResolve");
  // The progress bar and Stop stay hidden until UpdateButtons finds the workflow running.
  progress_->hide();
  row->addWidget(progress_);
  stop_ = button(tr("&Stop"), "ButtonStopResolve",
                 tr("Stop after the patch in hand; what moved stays in the journal, and Mark by rule marks nothing"));
  stop_->hide();

  connect(markByRule_, &QPushButton::clicked, this, [this] { workflow_.MarkByRule(); });
  connect(clearMarks_, &QPushButton::clicked, this, [this] { workflow_.ClearMarks(); });
  connect(moveToTrash_, &QPushButton::clicked, this, [this] { workflow_.MoveToTrash(); });
  connect(moveToFolder_, &QPushButton::clicked, this, [this] { workflow_.MoveToFolder(); });
  connect(undo_, &QPushButton::clicked, this, [this] { workflow_.Undo(); });
  connect(stop_, &QPushButton::clicked, this, [this] { workflow_.Stop(); });
  connect(groups_, &DuplicateTreeModel::MarksChanged, this, &ResolveActions::UpdateButtons);
  connect(groups_, &DuplicateTreeModel::MarkRefused, this, &ResolveActions::Said);
  // Sets the first enabled state from the workflow, since no MarksChanged has come yet.
  UpdateButtons();
}

void ResolveActions::SetJournalFolder(const QString& folder) {
  // encodeName turns the text into the file system's own bytes, which is the form the workflow
  // keeps paths in.
  workflow_.SetJournalFolder(QFile::encodeName(folder).toStdString());
}

void ResolveActions::SetRulesOffered(bool offered) {
  workflow_.SetRulesOffered(offered);
  markByRule_->setVisible(offered);
  UpdateButtons();
}

// Clear marks and both moves share CanActOnMarks, so they turn on and off together.
void ResolveActions::UpdateButtons() {
  markByRule_->setEnabled(workflow_.CanMarkByRule());
  clearMarks_->setEnabled(workflow_.CanActOnMarks());
  moveToTrash_->setEnabled(workflow_.CanActOnMarks());
  moveToFolder_->setEnabled(workflow_.CanActOnMarks());
  undo_->setEnabled(workflow_.CanUndo());
  progress_->setVisible(workflow_.Running());
  stop_->setVisible(workflow_.Running());
}

void ResolveActions::ShowStatus(const std::string& line) { emit Said(Text(line)); }

void ResolveActions::ShowRunning(bool running) {
  emit Busy(running);
  UpdateButtons();
}

void ResolveActions::ShowProgress(std::uint64_t done, std::uint64_t total) {
  // A total of zero gives the range 0 to 0, which QProgressBar shows as a busy indicator.
  // Otherwise the value is in thousandths: 3 done of 7 gives 1000 * 3 / 7 = 428.
  progress_->setRange(0, total > 0 ? 1000 : 0);
  progress_->setValue(total > 0 ? static_cast<int>(1000 * done / total) : 0);
}

void ResolveActions::ShowProblems(const app::ActionEnd& end) {
  ShowActionEnd(window_, end, QStringLiteral("MessageResolveSummary"));
}

std::optional<app::MarkRules> ResolveActions::AskMarkRules(const app::MarkRules& current) {
  MarkRulesDialog dialog(window_);
  // The rules dialog opens in the workflow's folder and shows the current rules, so the user edits
  // them rather than starting from nothing.
  dialog.SetDialogFolder(QFile::decodeName(QByteArray::fromStdString(workflow_.DialogFolder())));
  dialog.SetRules(current.rules);
  dialog.SetProtectedFolders(current.protectedFolders);
  dialog.SetOnlyUnder(current.onlyUnder);
  dialog.SetIncludeAllComparedMissing(current.includeAllComparedMissing);
  // A cancelled dialog yields nullopt, and the workflow then marks nothing.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return app::MarkRules{dialog.Rules(), dialog.ProtectedFolders(), dialog.IncludeAllComparedMissing(),
                        dialog.OnlyUnder()};
}

std::optional<std::string> ResolveActions::AskFolder(const std::string& startIn, const std::string&) {
  TargetFolderDialog choose(window_, tr("Move the marked patches into"));
  choose.setObjectName("DialogMoveToFolder");
  // Only Qt's own dialog calls the accept override above; a native one would not let a folder that
  // does not exist through.
  choose.setOption(QFileDialog::DontUseNativeDialog);
  choose.setFileMode(QFileDialog::Directory);
  choose.setOption(QFileDialog::ShowDirsOnly);
  choose.setDirectory(QFile::decodeName(QByteArray::fromStdString(startIn)));
  // An empty selection counts as a cancel, just as closing the dialog does.
  if (choose.exec() != QDialog::Accepted || choose.selectedFiles().isEmpty()) return std::nullopt;
  return QFile::encodeName(choose.selectedFiles().first()).toStdString();
}

bool ResolveActions::AskToGoAhead(const std::string& caption, const std::string& question) {
  QMessageBox ask(QMessageBox::Question, Text(caption), Text(question), QMessageBox::Yes | QMessageBox::Cancel,
                  window_);
  ask.setObjectName("MessageMakeFolder");
  // With Cancel as the default, pressing Enter never makes the folder.
  ask.setDefaultButton(QMessageBox::Cancel);
  return ask.exec() == QMessageBox::Yes;
}

app::MoveAnswer ResolveActions::AskToMove(const app::MoveQuestionText& question) {
  QMessageBox confirm(QMessageBox::Question, Text(question.caption), Text(question.question),
                      QMessageBox::Yes | QMessageBox::Cancel, window_);
  confirm.setObjectName("MessageConfirmMove");
  // The Yes button carries the workflow's text for moving all of the marked patches.
  confirm.button(QMessageBox::Yes)->setText(Text(question.moveAll));
  QPushButton* onlyShown = nullptr;
  // The button for moving only the shown patches appears only when the workflow supplies text for
  // it.
  if (!question.moveShown.empty()) {
    onlyShown = confirm.addButton(Text(question.moveShown), QMessageBox::AcceptRole);
    onlyShown->setObjectName("ButtonMoveShownOnly");
  }
  confirm.setInformativeText(Text(question.details));
  // Cancel is the default, so pressing Enter moves nothing.
  confirm.setDefaultButton(QMessageBox::Cancel);
  confirm.exec();
  // Any button other than the two move buttons, or closing the box with Escape, maps to Cancel.
  if (onlyShown != nullptr && confirm.clickedButton() == onlyShown) return app::MoveAnswer::ShownOnly;
  return confirm.clickedButton() == confirm.button(QMessageBox::Yes) ? app::MoveAnswer::All : app::MoveAnswer::Cancel;
}

}  // namespace pchdupes::results
