#include "resolve_actions.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

#include "desktop_paths.h"
#include "mark_rules_dialog.h"
#include "platform/files.h"
#include "platform/process.h"
#include "read/section_words.h"
#include "resolve/journal.h"
#include "resolve_run.h"

namespace pchdupes::results {

namespace {

QString Shown(const std::string& path) { return ShownPath(QByteArray::fromStdString(path)); }

// The most problems a summary lists; the rest are counted.
constexpr qsizetype kListedProblems = 500;

}  // namespace

ResolveActions::ResolveActions(QWidget* window, DuplicateTreeModel* groups, QHBoxLayout* marking, QHBoxLayout* moving)
    : QObject(window), window_(window), groups_(groups), run_(new ResolveRun(this)) {
  QHBoxLayout* row = marking;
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
  row->addStretch(1);
  moveToTrash_ = button(tr("Move to &Trash"), "ButtonMoveToTrash",
                        tr("Move the marked patches to the desktop's Trash, from where they can be restored"));
  moveToFolder_ = button(tr("Move to f&older ..."), "ButtonMoveToFolder",
                         tr("Move the marked patches into a folder, each at its path below the search's root"));
  undo_ = button(tr("&Undo"), "ButtonUndo", tr("Put back what the last move took away"));
  progress_ = new QProgressBar(window);
  progress_->setObjectName("ProgressResolve");
  progress_->hide();
  row->addWidget(progress_);
  stop_ = button(tr("&Stop"), "ButtonStopResolve", tr("Stop after the patch in hand; what moved stays in the journal"));
  stop_->hide();

  connect(markByRule_, &QPushButton::clicked, this, &ResolveActions::MarkByRule);
  connect(clearMarks_, &QPushButton::clicked, this, [this] { emit Said(groups_->ClearMarks()); });
  connect(moveToTrash_, &QPushButton::clicked, this, [this] { Move(true); });
  connect(moveToFolder_, &QPushButton::clicked, this, [this] { Move(false); });
  connect(undo_, &QPushButton::clicked, this, &ResolveActions::Undo);
  connect(stop_, &QPushButton::clicked, run_, &ResolveRun::Stop);
  connect(run_, &ResolveRun::StatusChanged, this, &ResolveActions::Said);
  connect(run_, &ResolveRun::ProgressChanged, this, [this](qulonglong done, qulonglong total) {
    progress_->setRange(0, total > 0 ? 1000 : 0);
    progress_->setValue(total > 0 ? static_cast<int>(1000 * done / total) : 0);
  });
  connect(run_, &ResolveRun::Finished, this, &ResolveActions::Finished);
  connect(groups_, &DuplicateTreeModel::MarksChanged, this, &ResolveActions::UpdateButtons);
  connect(groups_, &DuplicateTreeModel::MarkRefused, this, &ResolveActions::Said);
  UpdateButtons();
}

QString ResolveActions::JournalFolder() const {
  if (!journalFolder_.isEmpty()) return journalFolder_;
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journals");
}

bool ResolveActions::Running() const { return run_->Running(); }

void ResolveActions::SetRulesOffered(bool offered) {
  rulesOffered_ = offered;
  markByRule_->setVisible(offered);
  UpdateButtons();
}

void ResolveActions::ResultChanged() {
  UpdateButtons();
}

void ResolveActions::UpdateButtons() {
  const bool running = run_->Running();
  const bool groups = groups_->Result().GroupCount() > 0;
  markByRule_->setEnabled(!running && groups && rulesOffered_);
  clearMarks_->setEnabled(!running && groups_->MarkedCount() > 0);
  moveToTrash_->setEnabled(!running && groups_->MarkedCount() > 0);
  moveToFolder_->setEnabled(!running && groups_->MarkedCount() > 0);
  undo_->setEnabled(!running && CanUndo());
  progress_->setVisible(running);
  stop_->setVisible(running);
}

void ResolveActions::MarkByRule() {
  if (!rulesOffered_) return;
  MarkRulesDialog dialog(window_);
  dialog.SetProtectedFolders(protectedFolders_);
  dialog.SetIncludeAllComparedMissing(includeAllComparedMissing_);
  if (dialog.exec() != QDialog::Accepted) return;
  rules_ = dialog.Rules();
  protectedFolders_ = dialog.ProtectedFolders();
  includeAllComparedMissing_ = dialog.IncludeAllComparedMissing();
  emit Said(groups_->MarkByRules(rules_, protectedFolders_, includeAllComparedMissing_));
}

void ResolveActions::Move(bool trash) {
  if (run_->Running() || groups_->MarkedCount() == 0) return;
  std::string folder;
  if (!trash) {
    QFileDialog choose(window_, tr("Move the marked patches into"));
    choose.setObjectName("DialogMoveToFolder");
    choose.setOption(QFileDialog::DontUseNativeDialog);
    choose.setFileMode(QFileDialog::Directory);
    choose.setOption(QFileDialog::ShowDirsOnly);
    if (choose.exec() != QDialog::Accepted || choose.selectedFiles().isEmpty()) return;
    folder = AbsoluteNormalPath(QFile::encodeName(choose.selectedFiles().first()).toStdString(),
                                platform::CurrentDirectory());
  }
  const app::ResultsModel& shared = groups_->Shared();
  const qsizetype count = groups_->MarkedCount();
  // The marked patches in groups the filter hides, which the user may not
  // have in mind.
  const std::vector<bool> shownOnly = shared.MarkedShown();
  const auto hidden = static_cast<qsizetype>(shared.MarkedHidden());
  const QString where = trash ? tr("to the Trash") : tr("into %1").arg(Shown(folder));
  QMessageBox confirm(QMessageBox::Question,
                      groups_->Result().Similar ? tr("Move similar patches") : tr("Move duplicates"),
                      QString::fromStdString(shared.MoveQuestion(where.toStdString())),
                      QMessageBox::Yes | QMessageBox::Cancel, window_);
  confirm.setObjectName("MessageConfirmMove");
  const QString details = QString::fromStdString(shared.MoveDetails());
  QPushButton* onlyShown = nullptr;
  if (hidden > 0) {
    confirm.button(QMessageBox::Yes)->setText(tr("Move all %1").arg(count));
    if (hidden < count) {
      onlyShown = confirm.addButton(tr("Move the %1 shown").arg(count - hidden), QMessageBox::AcceptRole);
      onlyShown->setObjectName("ButtonMoveShownOnly");
    }
  } else {
    confirm.button(QMessageBox::Yes)->setText(tr("Move"));
  }
  confirm.setInformativeText(details);
  confirm.setDefaultButton(QMessageBox::Cancel);
  confirm.exec();
  const bool onlyTheShown = onlyShown != nullptr && confirm.clickedButton() == onlyShown;
  if (!onlyTheShown && confirm.clickedButton() != confirm.button(QMessageBox::Yes)) return;

  const QString journals = JournalFolder();
  QDir().mkpath(journals);
  TResolvePlan plan = groups_->Plan(onlyTheShown ? &shownOnly : nullptr);
  for (TPlanGroup& group : plan.groups)
    for (TPlanMember& member : group.members) member.path = platform::AbsolutePath(member.path);
  const ResultSnapshot& result = groups_->Result();
  TResolveContext context{platform::AbsolutePath(result.Root.toStdString()), result.Sections};
  TJournalHeader header;
  header.trash = trash;
  header.folder = folder;
  header.root = context.root;
  for (std::string_view word : SectionWordsOf(result.Sections)) header.sections.emplace_back(word);
  header.started = UtcTimestamp();

  groups_->MoveStarting(onlyTheShown ? &shownOnly : nullptr);
  progress_->setRange(0, 0);
  run_->StartResolve(std::move(plan), TResolveTarget{trash, folder, nullptr}, std::move(context), std::move(header),
                     NewJournalPath(QFile::encodeName(journals).toStdString(), ""));
  emit Busy(true);
  UpdateButtons();
}

void ResolveActions::Undo() {
  if (run_->Running() || !CanUndo()) return;
  progress_->setRange(0, 0);
  run_->StartUndo(LastJournal());
  emit Busy(true);
  UpdateButtons();
}

void ResolveActions::Finished() {
  const ResolveRun::Outcome& outcome = run_->LastOutcome();
  if (const auto* failure = std::get_if<QString>(&outcome)) {
    Summarise(tr("Nothing was done"), groups_->MoveFailed(failure->toStdString()));
  } else if (const auto* resolved = std::get_if<TResolveResult>(&outcome)) {
    Summarise(groups_->Result().Similar ? tr("Moved similar patches") : tr("Moved duplicates"), groups_->MoveEnded(*resolved, run_->JournalPath()));
  } else if (const auto* undone = std::get_if<TUndoResult>(&outcome)) {
    Summarise(tr("Undo"), groups_->UndoEnded(*undone));
  }
  emit Busy(false);
  UpdateButtons();
}

void ResolveActions::Summarise(const QString& title, const app::ResultsModel::Summary& said) {
  const QString summary = QString::fromStdString(said.text);
  QStringList problems;
  for (const std::string& problem : said.problems) problems.append(QString::fromStdString(problem));
  emit Said(summary);
  if (problems.isEmpty()) return;
  // Not modal: the list stays at hand while the user looks at the files.
  auto* box = new QMessageBox(QMessageBox::Warning, title, summary, QMessageBox::Close, window_);
  box->setObjectName("MessageResolveSummary");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setInformativeText(problems.size() == 1 ? tr("1 patch was left where it is; the details say why.")
                                               : tr("%1 patches were left where they are; the details say why.")
                                                     .arg(problems.size()));
  QStringList listed = problems.mid(0, kListedProblems);
  if (problems.size() > kListedProblems) listed.append(tr("... and %1 more.").arg(problems.size() - kListedProblems));
  box->setDetailedText(listed.join('\n'));
  box->setModal(false);
  box->show();
}

}  // namespace pchdupes::results
