#include "form_main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "confirmation.h"
#include "failure_handler.h"
#include "base/app_path.h"
#include "form_about.h"
#include "ui_form_main.h"
#include "window_placement.h"

#ifdef PCHDUPES_HAVE_RESULTS_WINDOW
#include "results_window.h"
#endif

namespace pchdupes {

namespace {

constexpr const char* kTagProperty = "Tag";
constexpr const char* kBrowsePreset = "Just select a map, no file";

int TagOf(const QObject* object) { return object->property(kTagProperty).toInt(); }

// A label that sizes itself to its text keeps its place and height.
void FitWidthToText(QLabel* label) { label->resize(label->sizeHint().width(), label->height()); }

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TFormMain::TFormMain(QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::FormMain>()),
      FModel(*this, [this](std::function<void()> call) {
        // Dropped when this window is gone by then.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      }) {
  ui->setupUi(this);
  // The controls have fixed places: a smaller window would hide some.
  setMinimumSize(size());
  move(17, 117);
  FitIntoScreen(this);
  ui->BitBtnDoIt->setDefault(true);
  setAcceptDrops(true);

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
  connect(ui->CheckBoxFast, &QCheckBox::toggled, this, [this](bool fast) { FModel.SetFast(fast); });
  FModel.SetFast(ui->CheckBoxFast->isChecked());
  for (std::size_t lines = 1; lines <= kMaxSimilarLines; ++lines)
    ui->ComboBoxSimilarLines->addItem(FromUtf8(app::SimilarLinesText(lines)));
  ui->ComboBoxSimilarLines->setCurrentIndex(static_cast<int>(FModel.SimilarLines()) - 1);
  const QString shareTip = FromUtf8(app::SimilarShareText(FModel.SimilarShare()));
  ui->CheckBoxSimilar->setToolTip(shareTip);
  ui->ComboBoxSimilarLines->setToolTip(shareTip);
  connect(ui->ComboBoxSimilarLines, &QComboBox::currentIndexChanged, this,
          [this](int index) { FModel.SetSimilarLines(static_cast<std::size_t>(index) + 1); });
  connect(ui->CheckBoxSimilar, &QCheckBox::toggled, this, [this](bool similar) {
    FModel.SetSimilar(similar);
    ui->ComboBoxSimilarLines->setEnabled(FModel.SimilarLinesEnabled());
  });
  FModel.SetSimilar(ui->CheckBoxSimilar->isChecked());
  ui->ComboBoxSimilarLines->setEnabled(FModel.SimilarLinesEnabled());
  connect(ui->CheckBoxRecursive, &QCheckBox::toggled, this, [this](bool recursive) { FModel.SetRecursive(recursive); });
  FModel.SetRecursive(ui->CheckBoxRecursive->isChecked());

  GuardHandler([this] { FormCreate(); });
}

TFormMain::~TFormMain() { GuardHandler([this] { FormDestroy(); }); }

int TFormMain::SlotOf(const QString& boxName) { return app::SlotOfBox(boxName.toStdString()); }

void TFormMain::FormCreate() {
  ui->EditStartPath->setText(FromUtf8(AppPath()));
  ShowStatus({});
  ShowPair({}, {});
  // The boxes as the model starts them.
  for (QCheckBox* box : ui->GroupBoxFilter->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
    const int slot = SlotOf(box->objectName());
    if (slot >= 0) box->setChecked(FModel.Sections().Checked(slot));
  }
}

void TFormMain::FormDestroy() {
  // A run still going (the window was closed without Exit) ends first.
  FModel.Wait();
  FModel.Search().Clear();
}

void TFormMain::EditStartPathChange() { FModel.SetStartPath(ui->EditStartPath->text().toStdString()); }

void TFormMain::BitBtnBrowseClick() {
  OpenDialog->setDirectory(FromUtf8(FModel.BrowseInitialFolder()));
  // After setDirectory, which may empty the name field.
  OpenDialog->selectFile(QString::fromLatin1(kBrowsePreset));
  if (OpenDialog->exec() != QDialog::Accepted) return;
  const QStringList chosen = OpenDialog->selectedFiles();
  if (chosen.isEmpty()) return;
  ui->EditStartPath->setText(FromUtf8(FModel.BrowseChose(chosen.first().toStdString())));
}

void TFormMain::BitBtnDoItClick() { FModel.Start(); }

void TFormMain::ShowRunning(bool running) {
  ui->BitBtnDoIt->setEnabled(!running);
  ui->GroupBoxFilter->setEnabled(!running);
  if (running) {
    // The results window reads the lists the run is about to clear.
    ui->BitBtnResults->setEnabled(false);
    if (FResults) FResults->hide();
    ui->ProgressBarRun->setRange(0, 0);
    ui->ProgressBarRun->setFormat(QString());
    ui->ProgressBarRun->show();
  } else {
    ui->ProgressBarRun->hide();
    // Back where the next run starts; a message box returns the focus here.
    ui->BitBtnDoIt->setFocus();
  }
}

bool TFormMain::AskToGoAhead(const std::string& question) { return pchdupes::AskToGoAhead(FromUtf8(question)); }

void TFormMain::ShowFailure(const std::string& message) { ShowFailureMessage(FromUtf8(message)); }

void TFormMain::RunEnded() {
  FResultsStale = true;
  // A move made in the results window stays undoable whatever a later search finds.
  ui->BitBtnResults->setEnabled(FModel.HasResults() || ResultsCanUndo());
  emit RunFinished();
}

void TFormMain::BitBtnExitClick() {
  FModel.Stop();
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

std::optional<std::string> TFormMain::DroppedRoot(const QMimeData* dropped) const {
  std::vector<std::string> paths;
  if (dropped != nullptr && dropped->hasUrls()) {
    for (const QUrl& url : dropped->urls()) {
      // Anything not on a local disk counts as an item, so that it is refused
      // with the rest rather than silently left out.
      paths.push_back(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()).toStdString() : std::string());
    }
  }
  return FModel.DroppedRoot(paths);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedRoot(event->mimeData())) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  const auto root = DroppedRoot(event->mimeData());
  if (!root) return;
  // Into the field, whose change tells the model, as typing it would.
  ui->EditStartPath->setText(FromUtf8(*root));
  event->acceptProposedAction();
}

void TFormMain::CheckBoxFilterClick(QCheckBox* sender) {
  FModel.SetSectionChecked(SlotOf(sender->objectName()), sender->isChecked());
}

void TFormMain::BitBtnSectionAllClick(QPushButton* sender) { SetColumnBoxes(TagOf(sender), true); }

void TFormMain::BitBtnSectionNoneClick(QPushButton* sender) { SetColumnBoxes(TagOf(sender), false); }

void TFormMain::SetColumnBoxes(int groupTag, bool checked) {
  FModel.SetColumn(groupTag, checked);
  // Only the boxes whose state changes raise their toggled signal, which
  // tells the model what it knows already.
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    if (TagOf(box) != groupTag) continue;
    const int slot = SlotOf(box->objectName());
    if (slot >= 0) box->setChecked(FModel.Sections().Checked(slot));
  }
}

void TFormMain::BitBtnAboutClick() {
  if (FAbout) FAbout->exec();
}

void TFormMain::BitBtnResultsClick() { ShowResults(); }

void TFormMain::ShowResults() {
  if (FModel.Running()) return;
#ifdef PCHDUPES_HAVE_RESULTS_WINDOW
  // The same window for every run, so that its Undo outlives the runs.
  const QString usedFolder = UsedReportFolder();
  if (FResults) static_cast<ResultsWindow*>(FResults)->SetReportFolder(usedFolder);
  if (!FResults) {
    auto* results = new ResultsWindow(FModel.Search(), usedFolder, this);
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

void TFormMain::ShowStatus(const std::string& line) {
  const QString text = FromUtf8(line);
  ui->Label2->setText(text);
  ui->Label2->setToolTip(text);
  // As wide as its text, but no wider than the lines below it: past their
  // end the label shows an ellipsis, and the tooltip the whole line.
  const int room = ui->Label3->geometry().right() + 1 - ui->Label2->x();
  ui->Label2->resize(std::min(ui->Label2->sizeHint().width(), room), ui->Label2->height());
}

void TFormMain::ShowPair(const std::string& first, const std::string& second) {
  ui->Label3->setText(FromUtf8(first));
  ui->Label4->setText(FromUtf8(second));
}

void TFormMain::ShowProgress(const SearchProgress& progress) {
  QProgressBar* bar = ui->ProgressBarRun;
  if (progress.phase == SearchPhase::Finding) {
    bar->setRange(0, 0);
    // The count found so far is on the pair line.
    bar->setFormat(QString());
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
