#include "form_main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <array>
#include <string_view>

#include "confirmation.h"
#include "errors.h"
#include "failure_handler.h"
#include "form_about.h"
#include "globals.h"
#include "ui_form_main.h"
#include "window_placement.h"

#ifdef PCHDUPES_HAVE_RESULTS_WINDOW
#include "results_window.h"
#endif

namespace pchdupes {

namespace {

// What ties each section box to its slot. The Common boxes take the six
// slots of their own names; a section name with two slots has its poly
// area's section first in a patch file and the mono area's second.
struct SectionBox {
  std::string_view name;
  int slot;
};
constexpr std::array<SectionBox, kSlotCount> kSectionBoxes = {{
    {"CheckBoxCommonHeader", 0},
    {"CheckBoxCommonCurrentNoteDump", 1},
    {"CheckBoxCommonMorphMapDump", 2},
    {"CheckBoxCommonKeyboardAssignment", 3},
    {"CheckBoxCommonControlMapDump", 4},
    {"CheckBoxCommonNotes", 5},
    {"CheckBoxPolyModuleDump", 6},
    {"CheckBoxMonoModuleDump", 7},
    {"CheckBoxPolyCableDump", 8},
    {"CheckBoxMonoCableDump", 9},
    {"CheckBoxPolyParameterDump", 10},
    {"CheckBoxMonoParameterDump", 11},
    {"CheckBoxPolyCustomDump", 12},
    {"CheckBoxMonoCustomDump", 13},
    {"CheckBoxPolyNameDump", 14},
    {"CheckBoxMonoNameDump", 15},
}};

constexpr const char* kTagProperty = "Tag";
constexpr const char* kBrowsePreset = "Just select a map, no file";

int TagOf(const QObject* object) { return object->property(kTagProperty).toInt(); }

// A label that sizes itself to its text keeps its place and height.
void FitWidthToText(QLabel* label) { label->resize(label->sizeHint().width(), label->height()); }

QString FromPath(const std::string& path) { return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())); }

// Whether a file can be made in the folder: the one test that holds for
// permissions, read-only mounts and access lists alike.
bool CanWriteInto(const QString& folder) {
  if (folder.isEmpty()) return false;
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".pchdupes-probe-XXXXXX")));
  return probe.open();
}

QString WithSeparator(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

}  // namespace

TFormMain::TFormMain(QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::FormMain>()),
      FReportFolder(FromPath(AppPath())),
      FFallbackReportFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
      FRun(FSearch) {
  ui->setupUi(this);
  // The controls have fixed places: a smaller window would hide some.
  setMinimumSize(size());
  move(17, 117);
  FitIntoScreen(this);
  ui->BitBtnDoIt->setDefault(true);

  OpenDialog = new QFileDialog(this);
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog->setFileMode(QFileDialog::AnyFile);
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog->setNameFilter(QStringLiteral("nm patches (*.pch)"));

  for (QLabel* label : {ui->Label1, ui->Label5, ui->Label6, ui->Label7}) FitWidthToText(label);

  connect(ui->EditStartPath, &QLineEdit::textChanged, this, [this] { GuardHandler([this] { EditStartPathChange(); }); });
  connect(ui->BitBtnBrowse, &QPushButton::clicked, this, [this] { GuardHandler([this] { BitBtnBrowseClick(); }); });
  connect(ui->BitBtnDoIt, &QPushButton::clicked, this, [this] { GuardHandler([this] { BitBtnDoItClick(); }); });
  connect(ui->BitBtnExit, &QPushButton::clicked, this, [this] { GuardHandler([this] { BitBtnExitClick(); }); });
  connect(ui->BitBtnAbout, &QPushButton::clicked, this, [this] { GuardHandler([this] { BitBtnAboutClick(); }); });
  connect(ui->BitBtnResults, &QPushButton::clicked, this, [this] { GuardHandler([this] { BitBtnResultsClick(); }); });
  for (QPushButton* all : {ui->BitBtnCommonAll, ui->BitBtnPolyAll, ui->BitBtnMonoAll}) {
    connect(all, &QPushButton::clicked, this, [this, all] { GuardHandler([&] { BitBtnSectionAllClick(all); }); });
  }
  for (QPushButton* none : {ui->BitBtnCommonNone, ui->BitBtnPolyNone, ui->BitBtnMonoNone}) {
    connect(none, &QPushButton::clicked, this, [this, none] { GuardHandler([&] { BitBtnSectionNoneClick(none); }); });
  }
  // toggled, not clicked: a box set by All or None must keep FFilter in
  // step as well.
  for (QCheckBox* box : ui->GroupBoxFilter->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
    connect(box, &QCheckBox::toggled, this, [this, box] { GuardHandler([&] { CheckBoxFilterClick(box); }); });
  }
  connect(ui->CheckBoxFast, &QCheckBox::toggled, this, [this](bool fast) { FRun.SetFast(fast); });
  FRun.SetFast(ui->CheckBoxFast->isChecked());

  connect(&FRun, &SearchRun::StatusChanged, this, &TFormMain::ShowStatus, Qt::QueuedConnection);
  connect(&FRun, &SearchRun::PairChanged, this, &TFormMain::ShowPair, Qt::QueuedConnection);
  connect(&FRun, &SearchRun::ProgressChanged, this, &TFormMain::ShowProgress, Qt::QueuedConnection);
  connect(&FRun, &SearchRun::Finished, this, [this] { GuardHandler([this] { RunEnded(); }); });

  GuardHandler([this] { FormCreate(); });
}

TFormMain::~TFormMain() { GuardHandler([this] { FormDestroy(); }); }

int TFormMain::SlotOf(const QString& boxName) {
  for (const SectionBox& box : kSectionBoxes) {
    if (boxName == QLatin1String(box.name.data(), static_cast<qsizetype>(box.name.size()))) return box.slot;
  }
  return -1;
}

void TFormMain::FormCreate() {
  ui->EditStartPath->setText(FromPath(AppPath()));
  ShowStatus(QString());
  ShowPair(QString(), QString());
  ClearFilter();
  for (QCheckBox* box : ui->GroupBoxFilter->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
    if (box->isChecked()) IncludeFilter(SlotOf(box->objectName()));
  }
}

void TFormMain::FormDestroy() {
  // A run still going (the window was closed without Exit) ends first.
  FRun.Wait();
  FSearch.Clear();
}

void TFormMain::EditStartPathChange() { FStartPath = ui->EditStartPath->text(); }

void TFormMain::BitBtnBrowseClick() {
  if (FBrowseInitialDir.isEmpty()) FBrowseInitialDir = ui->EditStartPath->text();
  OpenDialog->setDirectory(FBrowseInitialDir);
  // After setDirectory, which may empty the name field.
  OpenDialog->selectFile(QString::fromLatin1(kBrowsePreset));
  if (OpenDialog->exec() != QDialog::Accepted) return;
  const QStringList chosen = OpenDialog->selectedFiles();
  if (chosen.isEmpty()) return;
  const QString& name = chosen.first();
  const QString folder = name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
  ui->EditStartPath->setText(folder);
  FBrowseInitialDir = folder;
}

void TFormMain::BitBtnDoItClick() {
  if (FRun.Running()) return;
  if (FFilter.Empty() &&
      !AskToGoAhead(tr("No section is ticked, so every patch counts as a duplicate of every other one: in normal "
                       "mode out.txt lists every patch under every other, which for a large collection is a huge "
                       "file.\n\nRun all the same?")))
    return;
  ui->BitBtnDoIt->setEnabled(false);
  ui->GroupBoxFilter->setEnabled(false);
  // The results window reads the lists the run is about to clear.
  ui->BitBtnResults->setEnabled(false);
  if (FResults) FResults->hide();
  try {
    FUsedReportFolder = ChooseReportFolder();
    FSearch.SetFilter(FFilter);
    FSearch.SetReportFolder(FUsedReportFolder.toStdString());
    ShowPair(QString(), QString());
    ui->ProgressBarRun->setRange(0, 0);
    ui->ProgressBarRun->setFormat(QString());
    ui->ProgressBarRun->show();
    FRun.Start(FStartPath.toStdString(), ui->CheckBoxRecursive->isChecked());
  } catch (...) {
    EnableRunControls();
    throw;
  }
}

QString TFormMain::ChooseReportFolder() const {
  if (CanWriteInto(FReportFolder)) return FReportFolder;
  // An installed program's folder is usually not the user's to write.
  if (!FFallbackReportFolder.isEmpty() && QDir().mkpath(FFallbackReportFolder) && CanWriteInto(FFallbackReportFolder))
    return WithSeparator(FFallbackReportFolder);
  // Neither: the run fails on the first choice and says why.
  return FReportFolder;
}

void TFormMain::RunEnded() {
  EnableRunControls();
  FResultsStale = true;
  const TSearchResult& result = FSearch.Result();
  std::exception_ptr failure = FRun.TakeFailure();
  const QString failureText = FailureText(failure);
  const bool something = result.Groups.GroupCount() > 0 || !FSearch.ErrorList().Empty() ||
                         !FSearch.UnreadableFolders().Empty();
  ui->BitBtnResults->setEnabled((!failure && !result.Aborted && something) || ResultsCanUndo());
  if (!failureText.isEmpty()) {
    // Nothing of an earlier run or of a step that has ended stays on show.
    ShowStatus(tr("Failed: %1").arg(failureText.section(QLatin1Char('\n'), 0, 0)));
    ShowPair(QString(), QString());
  } else if (!failure) {
    QString done = ui->Label2->text();
    if (!FSearch.UnreadableFolders().Empty())
      done += QLatin1Char(' ') + FromPath(UnreadableFoldersText(FSearch.UnreadableFolders().Count())) +
              QLatin1Char('.');
    ShowStatus(done);
    if (FUsedReportFolder != FReportFolder)
      ShowPair(tr("The program's folder cannot be written: the reports are in %1").arg(FUsedReportFolder), QString());
  }
  // Back where the next run starts; a message box returns the focus here.
  ui->BitBtnDoIt->setFocus();
  HandleFailure(failure);
  emit RunFinished();
}

void TFormMain::EnableRunControls() {
  ui->ProgressBarRun->hide();
  ui->GroupBoxFilter->setEnabled(true);
  ui->BitBtnDoIt->setEnabled(true);
}

void TFormMain::BitBtnExitClick() {
  FSearch.Abort();
  close();
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closing does not stop a run (only Exit does); the program ends once the
  // run has, when this window is destroyed.
  if (FResults) FResults->close();
  event->accept();
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QWidget::keyPressEvent(event);
    return;
  }
  auto* focused = qobject_cast<QPushButton*>(focusWidget());
  QPushButton* button = focused ? focused : ui->BitBtnDoIt;
  if (button->isEnabled()) button->click();
  event->accept();
}

void TFormMain::CheckBoxFilterClick(QCheckBox* sender) {
  const int slot = SlotOf(sender->objectName());
  if (sender->isChecked()) {
    IncludeFilter(slot);
  } else {
    ExcludeFilter(slot);
  }
}

void TFormMain::BitBtnSectionAllClick(QPushButton* sender) { CheckGroup(TagOf(sender)); }

void TFormMain::BitBtnSectionNoneClick(QPushButton* sender) { UncheckGroup(TagOf(sender)); }

void TFormMain::BitBtnAboutClick() {
  if (FAbout) FAbout->exec();
}

void TFormMain::BitBtnResultsClick() { ShowResults(); }

void TFormMain::ShowResults() {
  if (FRun.Running()) return;
#ifdef PCHDUPES_HAVE_RESULTS_WINDOW
  // The same window for every run, so that its Undo outlives the runs.
  if (FResults) static_cast<ResultsWindow*>(FResults)->SetReportFolder(FUsedReportFolder);
  if (!FResults) {
    auto* results = new ResultsWindow(FSearch, FUsedReportFolder, this);
    results->setWindowFlag(Qt::Window);
    FResults = results;
    FResultsStale = false;
  }
  // Taken once per run, so that a second press keeps what the user typed.
  if (FResultsStale) static_cast<ResultsWindow*>(FResults)->Refresh();
  FResultsStale = false;
  FResults->show();
  FResults->raise();
  FResults->activateWindow();
#endif
  emit ResultsRequested();
}

bool TFormMain::ResultsCanUndo() const {
#ifdef PCHDUPES_HAVE_RESULTS_WINDOW
  // A move made there stays undoable whatever a later search finds.
  return FResults && static_cast<const ResultsWindow*>(FResults)->CanUndo();
#else
  return false;
#endif
}

void TFormMain::ClearFilter() { FFilter.Clear(); }

void TFormMain::IncludeFilter(int slot) {
  if (slot >= 0 && slot < kSlotCount) FFilter.Include(slot);
}

void TFormMain::ExcludeFilter(int slot) {
  if (slot >= 0 && slot < kSlotCount) FFilter.Exclude(slot);
}

void TFormMain::CheckGroup(int groupTag) {
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    if (TagOf(box) == groupTag) box->setChecked(true);
  }
}

void TFormMain::UncheckGroup(int groupTag) {
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    if (TagOf(box) == groupTag) box->setChecked(false);
  }
}

void TFormMain::ShowStatus(const QString& line) {
  ui->Label2->setText(line);
  FitWidthToText(ui->Label2);
}

void TFormMain::ShowPair(const QString& first, const QString& second) {
  ui->Label3->setText(first);
  ui->Label4->setText(second);
}

void TFormMain::ShowProgress(const SearchProgress& progress) {
  QProgressBar* bar = ui->ProgressBarRun;
  if (progress.phase == SearchPhase::Finding) {
    bar->setRange(0, 0);
    bar->setFormat(tr("%1 patches, %2 errors found").arg(progress.patches).arg(progress.errors));
  } else {
    // The bar counts in ints, so it shows the share in tenths of a percent.
    const int total = 1000;
    const int done = progress.total == 0 ? total
                                         : static_cast<int>(static_cast<double>(total) *
                                                            static_cast<double>(progress.done) /
                                                            static_cast<double>(progress.total));
    bar->setRange(0, total);
    bar->setValue(done);
    bar->setFormat(tr("%p% of the patches compared"));
  }
}

}  // namespace pchdupes
