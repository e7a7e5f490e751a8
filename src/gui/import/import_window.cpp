/*
 * Shows an import workflow in a Qt window. The constructor builds the fields, the check row, the
 * list with its compare pane and the action buttons. Each user action is wired through
 * GuardHandler to the workflow. The workflow answers through the view overrides (status, running,
 * progress, list, fields, problems and questions), which update the widgets. The filling_ flag
 * marks table changes made by code, so the itemChanged handler passes only the user's own ticks on
 * to the workflow.
 */
#include "import_window.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "action_end_box.h"
#include "confirmation.h"
#include "failure_handler.h"
#include "patch_compare_pane.h"
#include "window_placement.h"

namespace pchdupes {

namespace {

// Workflow text is read as UTF-8 with its explicit byte length, so the conversion does not stop at
// a null byte.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// Paths go to the core as the file system has them.
std::string PathOf(const QString& text) { return QFile::encodeName(text).toStdString(); }
// Undoes PathOf: the file system's bytes are decoded the way QFile decodes file names.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The table's column order; kColumns (4) is their count and sets the table's width.
enum Column { ColumnPatch, ColumnKind, ColumnNames, ColumnDetail, kColumns };

}  // namespace

// The window itself is the workflow's view. Each call the workflow posts is queued into the event
// loop of this object's thread, so it reaches the widgets only from there.
ImportWindow::ImportWindow(QWidget* parent)
    : QWidget(parent), workflow_(*this, [this](std::function<void()> call) {
        // Dropped when this window is gone by then.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      }) {
  setObjectName(QStringLiteral("ImportWindow"));
  setWindowTitle(tr("Import a pack"));
  // By default the journals go under the per-user application data folder; a later
  // SetJournalFolder call replaces it.
  SetJournalFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journals"));
  BuildControls();
  resize(900, 640);
  FitIntoScreen(this);
  // The buttons start in the state that a fresh workflow gives, before any Begin.
  UpdateButtons();
}

// Any work in hand is stopped and waited for before the workflow and the widgets it reports to are
// destroyed.
ImportWindow::~ImportWindow() {
  workflow_.Stop();
  workflow_.Wait();
}

void ImportWindow::SetJournalFolder(const QString& folder) { workflow_.SetJournalFolder(PathOf(folder)); }

void ImportWindow::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QGridLayout;
  layout->addLayout(fields);
  // Puts a caption and an edit into columns 0 and 1 of `row`, leaving column 2 for buttons. The
  // caption is the edit's buddy, so its & shortcut moves the focus to the edit.
  auto field = [&](int row, const QString& label, const QString& name, const QString& tip) {
    auto* caption = new QLabel(label, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setToolTip(tip);
    caption->setBuddy(edit);
    fields->addWidget(caption, row, 0);
    fields->addWidget(edit, row, 1);
    return edit;
  };
  // autoDefault is off, so Enter in a field does not press whichever button the dialog logic would
  // choose.
  auto button = [this](const QString& text, const QString& name, const QString& tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
  };
  pack_ = field(0, tr("&Pack:"), QStringLiteral("EditPack"), tr("The folder or the archive of patches to import"));
  auto* packButtons = new QHBoxLayout;
  auto* packFolder = button(tr("Folder ..."), QStringLiteral("ButtonPackFolder"), tr("Choose a folder of patches"));
  auto* packArchive = button(tr("Archive ..."), QStringLiteral("ButtonPackArchive"), tr("Choose an archive of patches"));
  packButtons->addWidget(packFolder);
  packButtons->addWidget(packArchive);
  fields->addLayout(packButtons, 0, 2);
  library_ = field(1, tr("&Library:"), QStringLiteral("EditLibrary"), tr("The collection the pack is checked against"));
  auto* libraryBrowse = button(tr("Browse ..."), QStringLiteral("ButtonLibrary"), tr("Choose the library's folder"));
  fields->addWidget(libraryBrowse, 1, 2);
  folder_ = field(2, tr("&Into folder:"), QStringLiteral("EditFolder"),
                  tr("The folder inside the library that the copies go into"));

  comparing_ = new QLabel(this);
  comparing_->setObjectName(QStringLiteral("LabelComparing"));
  auto* checkRow = new QHBoxLayout;
  check_ = button(tr("&Check"), QStringLiteral("ButtonCheck"), tr("Find out what each patch of the pack is to the library"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressImport"));
  // The progress bar and Stop stay hidden until a run; UpdateButtons shows them in place of the
  // comparison line.
  progress_->hide();
  stop_ = button(tr("&Stop"), QStringLiteral("ButtonStopImport"), tr("Stop after the patch in hand"));
  stop_->hide();
  checkRow->addWidget(check_);
  checkRow->addWidget(comparing_, 1);
  checkRow->addWidget(progress_, 1);
  checkRow->addWidget(stop_);
  layout->addLayout(checkRow);

  // The rows are added by FillList. A single selected row chooses what the compare pane shows.
  list_ = new QTableWidget(0, kColumns, this);
  list_->setObjectName(QStringLiteral("ListImport"));
  list_->setHorizontalHeaderLabels({tr("Patch in the pack"), tr("What it is"), tr("Library patch"), tr("How close")});
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  pane_ = new results::PatchComparePane(this);
  pane_->setObjectName(QStringLiteral("ImportComparePane"));
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(list_);
  split->addWidget(pane_);
  layout->addWidget(split, 1);

  counts_ = new QLabel(this);
  counts_->setObjectName(QStringLiteral("LabelCounts"));
  layout->addWidget(counts_);
  auto* actions = new QHBoxLayout;
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("LabelImportStatus"));
  status_->setWordWrap(true);
  // The text is left empty here because UpdateButtons takes it from the workflow's CopyText.
  copy_ = button(QString(), QStringLiteral("ButtonCopy"), tr("Copy the ticked patches into the folder inside the library"));
  undo_ = button(tr("&Undo"), QStringLiteral("ButtonUndoImport"), tr("Take the copies of the last import away again"));
  auto* close = button(tr("Close"), QStringLiteral("ButtonCloseImport"), QString());
  actions->addWidget(status_, 1);
  actions->addWidget(copy_);
  actions->addWidget(undo_);
  actions->addWidget(close);
  layout->addLayout(actions);

  // Only a pack edit refreshes the fields, which writes all three edits and the comparison line
  // back from the workflow.
  connect(pack_, &QLineEdit::textEdited, this, [this](const QString& text) {
    GuardHandler([&] { workflow_.SetPack(PathOf(text)); FieldsChanged(); });
  });
  connect(library_, &QLineEdit::textEdited, this,
          [this](const QString& text) { GuardHandler([&] { workflow_.SetLibrary(PathOf(text)); }); });
  connect(folder_, &QLineEdit::textEdited, this,
          [this](const QString& text) { GuardHandler([&] { workflow_.SetFolder(text.toStdString()); }); });
  connect(packFolder, &QPushButton::clicked, this, [this] { GuardHandler([this] { ChoosePackFolder(); }); });
  connect(packArchive, &QPushButton::clicked, this, [this] { GuardHandler([this] { ChoosePackArchive(); }); });
  connect(libraryBrowse, &QPushButton::clicked, this, [this] { GuardHandler([this] { ChooseLibrary(); }); });
  connect(check_, &QPushButton::clicked, this, [this] { GuardHandler([this] { workflow_.Check(); }); });
  connect(stop_, &QPushButton::clicked, this, [this] { workflow_.Stop(); });
  connect(copy_, &QPushButton::clicked, this, [this] { GuardHandler([this] { workflow_.Copy(); }); });
  connect(undo_, &QPushButton::clicked, this, [this] { GuardHandler([this] { workflow_.Undo(); }); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // Only the patch column carries tick boxes. Changes made while filling_ is set come from
  // FillList or ListChanged, not from the user.
  connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() != ColumnPatch) return;
    const auto row = static_cast<std::size_t>(item->row());
    GuardHandler([&] {
      if (!workflow_.SetTicked(row, item->checkState() == Qt::Checked)) {
        // Refused: the box goes back to what the workflow holds.
        const QSignalBlocker blocker(list_);
        // The blocker keeps this restore from entering the handler again.
        item->setCheckState(workflow_.Ticked(row) ? Qt::Checked : Qt::Unchecked);
      }
    });
  });
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] { GuardHandler([this] { ShowComparison(); }); });
}

void ImportWindow::Begin(const app::ImportStart& start) { workflow_.Begin(start); }

// While a run is going, the fields, the list and the browse buttons are disabled. Check, Copy and
// Undo follow the workflow's own rules either way.
void ImportWindow::UpdateButtons() {
  const bool running = workflow_.Running();
  for (QWidget* control : {static_cast<QWidget*>(pack_), static_cast<QWidget*>(library_),
                           static_cast<QWidget*>(folder_), static_cast<QWidget*>(list_)})
    control->setEnabled(!running);
  // The browse buttons are found by the object names BuildControls gave them, so those names must
  // stay in step.
  for (const char* name : {"ButtonPackFolder", "ButtonPackArchive", "ButtonLibrary"})
    findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(!running);
  check_->setEnabled(workflow_.CanCheck());
  copy_->setText(Text(workflow_.CopyText()));
  copy_->setEnabled(workflow_.CanCopy());
  undo_->setEnabled(workflow_.CanUndo());
  progress_->setVisible(running);
  stop_->setVisible(running);
  comparing_->setVisible(!running);
}

// Rebuilds every row from the workflow. filling_ is held around the work so that the setCheckState
// calls do not reach the workflow as ticks.
void ImportWindow::FillList() {
  filling_ = true;
  list_->clearContents();
  list_->setRowCount(static_cast<int>(workflow_.RowCount()));
  for (std::size_t index = 0; index < workflow_.RowCount(); ++index) {
    const app::ImportRow& row = workflow_.Row(index);
    const int at = static_cast<int>(index);
    auto* patch = new QTableWidgetItem(Text(row.path));
    // Rows that cannot be ticked get no ItemIsUserCheckable flag, so they show no box.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A box only where a tick can be; the tooltip says why not elsewhere.
    if (row.tickable) {
      flags |= Qt::ItemIsUserCheckable;
      patch->setCheckState(workflow_.Ticked(index) ? Qt::Checked : Qt::Unchecked);
    } else {
      patch->setToolTip(tr("Cannot be copied: %1").arg(Text(row.whyNot)));
    }
    patch->setFlags(flags);
    list_->setItem(at, ColumnPatch, patch);
    list_->setItem(at, ColumnKind, new QTableWidgetItem(Text(row.kindText)));
    list_->setItem(at, ColumnNames, new QTableWidgetItem(Text(row.names)));
    list_->setItem(at, ColumnDetail, new QTableWidgetItem(Text(row.detail)));
  }
  list_->resizeColumnsToContents();
  filling_ = false;
}

// Any item of the selected row gives the same row index, because selection is by whole single
// rows. An empty selection, or a row without a comparison, clears the pane.
void ImportWindow::ShowComparison() {
  const QList<QTableWidgetItem*> selected = list_->selectedItems();
  const auto comparison =
      selected.isEmpty() ? std::nullopt : workflow_.ComparisonOf(static_cast<std::size_t>(selected.first()->row()));
  if (!comparison) {
    pane_->Clear();
    return;
  }
  pane_->Compare(comparison->a, comparison->b, workflow_.Sections());
}

// A cancelled dialog returns an empty string, which leaves the pack unchanged. A choice is turned
// into native separators before it becomes a core path.
void ImportWindow::ChoosePackFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(this, tr("The pack's folder"), pack_->text(),
                                                           QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return;
  workflow_.SetPack(PathOf(QDir::toNativeSeparators(chosen)));
  FieldsChanged();
}

void ImportWindow::ChoosePackArchive() {
  const QString chosen = QFileDialog::getOpenFileName(this, tr("The pack's archive"), pack_->text(),
                                                      tr("Archives (*.zip);;All files (*)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return;
  workflow_.SetPack(PathOf(QDir::toNativeSeparators(chosen)));
  FieldsChanged();
}

void ImportWindow::ChooseLibrary() {
  const QString chosen = QFileDialog::getExistingDirectory(this, tr("The library"), library_->text(),
                                                           QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return;
  workflow_.SetLibrary(PathOf(QDir::toNativeSeparators(chosen)));
  FieldsChanged();
}

void ImportWindow::ShowStatus(const std::string& line) { status_->setText(Text(line)); }

void ImportWindow::ShowRunning(bool running) {
  // A range of 0 to 0 shows a busy bar until the first ShowProgress gives real numbers.
  if (running) progress_->setRange(0, 0);
  UpdateButtons();
  // WorkEnded is emitted only when a run ends, never when it starts.
  if (!running) emit WorkEnded();
}

void ImportWindow::ShowProgress(std::uint64_t done, std::uint64_t total) {
  // Progress is scaled to per mille. For example, done 3 of total 8 gives 1000*3/8 = 375, which is
  // 37.5%. A total of 0 falls back to the busy bar.
  progress_->setRange(0, total > 0 ? 1000 : 0);
  progress_->setValue(total > 0 ? static_cast<int>(1000 * done / total) : 0);
}

void ImportWindow::ListChanged() {
  // A change of ticks alone keeps the rows and the selection.
  if (static_cast<std::size_t>(list_->rowCount()) != workflow_.RowCount() || workflow_.RowCount() == 0) {
    FillList();
    // A rebuild loses the selection, so the pane is cleared to match.
    pane_->Clear();
  } else {
    filling_ = true;
    for (std::size_t index = 0; index < workflow_.RowCount(); ++index) {
      QTableWidgetItem* item = list_->item(static_cast<int>(index), ColumnPatch);
      // Items without a box are skipped, since they have no check state to set.
      if (workflow_.Row(index).tickable) item->setCheckState(workflow_.Ticked(index) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
  }
  counts_->setText(Text(workflow_.CountsText()));
  UpdateButtons();
}

// setText does not emit textEdited, so writing the workflow's values back does not feed them into
// the workflow again.
void ImportWindow::FieldsChanged() {
  pack_->setText(FromPath(workflow_.Pack()));
  library_->setText(FromPath(workflow_.Library()));
  folder_->setText(Text(workflow_.Folder()));
  comparing_->setText(Text(workflow_.ComparisonLine()));
  UpdateButtons();
}

// The summary box is non-modal and deletes itself, so the window stays usable while it is open.
void ImportWindow::ShowProblems(const app::ActionEnd& end) {
  results::ShowActionEnd(this, end, QStringLiteral("MessageImportSummary"));
}

// The caption is dropped; only the question is shown in the shared confirmation.
bool ImportWindow::AskToGoAhead(const std::string&, const std::string& question) {
  return pchdupes::AskToGoAhead(Text(question));
}

}  // namespace pchdupes
