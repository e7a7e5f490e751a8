/*
 * Shows two patches against each other: a label for each path, a verdict, a table of every section
 * slot with its state, and a line view of the chosen section's differences. Compare reads and
 * compares both files on a worker thread through QtConcurrent and gets the result back through a
 * QFutureWatcher; a generation counter, raised by every Clear, makes a result that arrives after a
 * newer request or a Clear be dropped. Show keeps the result in result_, because the diff lines
 * point into the patches it holds, fills the table, picks a row, and ShowRow hands that section's
 * lines to SectionDiffModel. The Notes and name buttons jump to fixed slots, and the mode box
 * switches the model between side-by-side and unified columns.
 */
#include "patch_compare_pane.h"

#include <QColor>
#include <QComboBox>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "compare/patch_diff.h"
#include "comparison_text.h"
#include "desktop_paths.h"
#include "report/report.h"
#include "section_diff_model.h"

namespace pchdupes::results {

// What the worker hands to the window: both files, read or not, and their
// comparison, whose lines are views into the patches held here.
struct PaneComparison {
  LoadedPatch a;
  LoadedPatch b;
  // Filled only when both patches loaded; otherwise left as constructed.
  PatchComparison comparison;
};

namespace {

constexpr int kNotesSlot = 5, kPolyNamesSlot = 14, kMonoNamesSlot = 15;
// Column order of the section table; kColumns, after the last, is their count and sizes the table.
enum TableColumn { ColumnSection, ColumnCompared, ColumnALines, ColumnBLines, ColumnState, kColumns };

// Runs on a worker thread. A side that fails to load keeps its message in its LoadedPatch, and the
// patches are compared only when both loaded, so after a failure comparison is left unfilled.
std::shared_ptr<const PaneComparison> ReadAndCompare(const app::PatchSource& a, const app::PatchSource& b,
                                                     TSectionSet sections) {
  auto result = std::make_shared<PaneComparison>();
  result->a = app::LoadSource(a);
  result->b = app::LoadSource(b);
  if (result->a.patch && result->b.patch)
    result->comparison = ComparePatches(*result->a.patch, *result->b.patch, sections);
  return result;
}

// Core messages carry path bytes, which may hold control characters.
QString MessageText(const std::string& message) { return QString::fromLocal8Bit(ReportForm(message)); }

// The lines of a section that is the same in both, as a diff without changes.
std::vector<DiffLine> SameLines(const TSection& section) {
  // Both line numbers count up from 1 together because the section is the same on both sides;
  // example: three lines give the pairs 1/1, 2/2, 3/3. Each line is a view into the section, so it
  // is valid only while the patch holding it lives.
  std::vector<DiffLine> lines;
  lines.reserve(section.Count);
  std::uint32_t number = 0;
  for (std::string_view text : section.Lines()) {
    ++number;
    lines.push_back(DiffLine{DiffLine::Kind::Same, number, number, text});
  }
  return lines;
}

// Every table cell can be selected but not edited or ticked.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

// The Build methods create the widgets the layouts below place, so they must run first; the final
// Clear leaves the pane empty, with the section buttons disabled.
PatchComparePane::PatchComparePane(QWidget* parent) : QWidget(parent) {
  setObjectName("PatchComparePane");
  BuildHeading();
  BuildSectionTable();
  BuildSectionButtons();
  BuildLineView();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(notes_);
  buttons->addWidget(polyNames_);
  buttons->addWidget(monoNames_);
  // The stretch pushes the view-mode box to the right, apart from the section buttons.
  buttons->addStretch(1);
  buttons->addWidget(mode_);

  auto* lower = new QWidget(this);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addLayout(buttons);
  lowerLayout->addWidget(sectionLabel_);
  lowerLayout->addWidget(view_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(labelA_);
  layout->addWidget(labelB_);
  layout->addWidget(verdict_);
  // Only the splitter gets stretch, so it takes whatever height the labels leave.
  layout->addWidget(SectionsBesideLines(lower), 1);
  Clear();
}

void PatchComparePane::BuildHeading() {
  labelA_ = new QLabel(this);
  labelA_->setObjectName("LabelA");
  labelB_ = new QLabel(this);
  labelB_->setObjectName("LabelB");
  for (QLabel* label : {labelA_, labelB_}) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path never widens the window: it is shortened to fit instead.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  verdict_ = new QLabel(this);
  verdict_->setObjectName("LabelVerdict");
  verdict_->setWordWrap(true);
  verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = verdict_->font();
  bold.setBold(true);
  verdict_->setFont(bold);
}

void PatchComparePane::BuildSectionTable() {
  // Starts with no rows; FillTable sets one row per slot.
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName("TableSections");
  table_->setHorizontalHeaderLabels({tr("Section"), tr("Compared"), tr("Lines in A"), tr("Lines in B"), tr("State")});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every column fits its contents except State, which takes the rest of the width.
  for (int column = 0; column < kColumns; ++column)
    table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(ColumnState, QHeaderView::Stretch);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One fixed row height, a font height plus 6 pixels, so no row is measured on its own.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  // currentCellChanged passes the new row first, so the lines shown follow the table's current
  // row, whether the user or the code moves it.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { ShowRow(row); });
  unslotted_ = new QLabel(this);
  unslotted_->setObjectName("LabelUnslotted");
  // Plain text so that names taken from the files are never read as markup; the label stays hidden
  // until Show finds some.
  unslotted_->setTextFormat(Qt::PlainText);
  unslotted_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  unslotted_->hide();
}

void PatchComparePane::BuildSectionButtons() {
  // The notes and the name dumps are where a user looks first.
  notes_ = new QPushButton(tr("&Notes"), this);
  notes_->setObjectName("ButtonNotes");
  polyNames_ = new QPushButton(tr("&Poly names"), this);
  polyNames_->setObjectName("ButtonPolyNames");
  monoNames_ = new QPushButton(tr("&Mono names"), this);
  monoNames_->setObjectName("ButtonMonoNames");
  connect(notes_, &QPushButton::clicked, this, [this] { ShowSlot(kNotesSlot); });
  connect(polyNames_, &QPushButton::clicked, this, [this] { ShowSlot(kPolyNamesSlot); });
  connect(monoNames_, &QPushButton::clicked, this, [this] { ShowSlot(kMonoNamesSlot); });
  mode_ = new QComboBox(this);
  mode_->setObjectName("ComboViewMode");
  mode_->addItems({tr("Side by side"), tr("Unified")});
  // Index 1 is "Unified". SetUnified sets the box only when it differs, so this call does not
  // trigger the signal again.
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) { SetUnified(index == 1); });
}

void PatchComparePane::BuildLineView() {
  sectionLabel_ = new QLabel(this);
  sectionLabel_->setObjectName("LabelSection");
  sectionLabel_->setWordWrap(true);

  model_ = new SectionDiffModel(this);
  view_ = new QTableView(this);
  view_->setObjectName("ViewSection");
  view_->setModel(model_);
  view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view_->setWordWrap(false);
  view_->setTextElideMode(Qt::ElideRight);
  view_->setShowGrid(false);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  // Fixed row heights and column widths: nothing is measured row by row,
  // whatever the number of lines.
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A font height plus 2 pixels per line, fixed, so any number of lines costs no measuring.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 2);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Sets the side-by-side column widths at the start; it reads mode_, which BuildSectionButtons
  // must already have made.
  SetUnified(false);
}

QSplitter* PatchComparePane::SectionsBesideLines(QWidget* lines) {
  // The sections beside their lines, so that both have the pane's whole
  // height, however little of it the window can give.
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("SplitterSectionLines");
  auto* sections = new QWidget(this);
  auto* sectionsLayout = new QVBoxLayout(sections);
  sectionsLayout->setContentsMargins(0, 0, 0, 0);
  sectionsLayout->addWidget(table_, 1);
  sectionsLayout->addWidget(unslotted_);
  splitter->addWidget(sections);
  splitter->addWidget(lines);
  splitter->setChildrenCollapsible(false);
  splitter->setStretchFactor(1, 1);
  // The table side's width: its frame on both sides, a scroll bar, each column's size hint and
  // room for a sample state text, since State stretches. The lines side asks for twice that, so
  // the two start at one to two.
  int tableWidth = 2 * table_->frameWidth() + table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int column = 0; column < kColumns; ++column)
    tableWidth += table_->horizontalHeader()->sectionSizeHint(column);
  tableWidth += table_->fontMetrics().horizontalAdvance(QStringLiteral("mono-parameter-dump only in A"));
  splitter->setSizes({tableWidth, 2 * tableWidth});
  // A few rows of each are enough to start with; the rest scrolls.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(table_), static_cast<QAbstractItemView*>(view_)})
    view->setMinimumHeight(3 * view->fontMetrics().height());
  return splitter;
}

PatchComparePane::~PatchComparePane() = default;

void PatchComparePane::Compare(const QByteArray& a, const QByteArray& b, TSectionSet sections) {
  // Member paths arrive as bytes and are read as files under those names.
  Compare(app::FileSource(a.toStdString()), app::FileSource(b.toStdString()), sections);
}

void PatchComparePane::Compare(const app::PatchSource& a, const app::PatchSource& b, TSectionSet sections) {
  // Clear raises the generation; request takes the new value, so any later Compare or Clear makes
  // this result be dropped when it arrives.
  Clear();
  pathA_ = VisibleText(QByteArray::fromStdString(a.name));
  pathB_ = VisibleText(QByteArray::fromStdString(b.name));
  ShowPaths();
  verdict_->setText(tr("Comparing ..."));
  comparing_ = true;
  const quint64 request = generation_;
  auto* watcher = new QFutureWatcher<std::shared_ptr<const PaneComparison>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
    // deleteLater, since the watcher is still inside its own finished signal; it goes whether its
    // result is shown or dropped.
    watcher->deleteLater();
    if (request == generation_) Show(watcher->result());
  });
  // QtConcurrent::run keeps its own copies of a, b and sections, so the caller's sources need not
  // outlive this call.
  watcher->setFuture(QtConcurrent::run(ReadAndCompare, a, b, sections));
}

void PatchComparePane::Clear() {
  // Raising generation_ is what makes a comparison still running be ignored when it finishes.
  ++generation_;
  comparing_ = false;
  result_.reset();
  pathA_.clear();
  pathB_.clear();
  ShowPaths();
  verdict_->clear();
  table_->setRowCount(0);
  unslotted_->clear();
  unslotted_->hide();
  sectionLabel_->clear();
  model_->SetLines({});
  // The section buttons stay disabled until Show has a comparison whose slots they can jump to.
  for (QPushButton* button : {notes_, polyNames_, monoNames_}) button->setEnabled(false);
}

void PatchComparePane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The paths are elided for the label's width, so a new width needs them elided again.
  ShowPaths();
}

void PatchComparePane::ShowPaths() {
  const auto show = [](QLabel* label, const QString& prefix, const QString& path) {
    label->setToolTip(path);
    if (path.isEmpty()) return label->clear();
    const QFontMetrics metrics = label->fontMetrics();
    // The room for the path is the label's width less the prefix and both margins, never below
    // zero. Example: a 400-pixel label with a 20-pixel prefix and no margin leaves 380 pixels, and
    // the path loses its start first, so the file name stays.
    const int room = label->width() - metrics.horizontalAdvance(prefix) - 2 * label->margin();
    label->setText(prefix + metrics.elidedText(path, Qt::ElideLeft, std::max(room, 0)));
  };
  show(labelA_, tr("A  "), pathA_);
  show(labelB_, tr("B  "), pathB_);
}

void PatchComparePane::Show(std::shared_ptr<const PaneComparison> result) {
  comparing_ = false;
  result_ = std::move(result);
  QStringList errors;
  // Either side that failed adds its message, one per line; the table then stays empty and the
  // buttons disabled, as Clear left them.
  for (const LoadedPatch* loaded : {&result_->a, &result_->b})
    if (!loaded->patch) errors.append(MessageText(loaded->error));
  if (!errors.isEmpty()) {
    verdict_->setText(errors.join('\n'));
  } else {
    const PatchComparison& comparison = result_->comparison;
    verdict_->setText(QString::fromStdString(app::VerdictText(comparison)));
    FillTable();
    QStringList unslotted;
    // Each differing name found outside the slots gets one line of the label below the table.
    for (const std::string& name : comparison.unslottedDiffering)
      unslotted.append(MessageText(UnslottedDifferenceText(name)));
    unslotted_->setText(unslotted.join('\n'));
    unslotted_->setVisible(!unslotted.isEmpty());
    for (QPushButton* button : {notes_, polyNames_, monoNames_}) button->setEnabled(true);
  }
  // Emitted whether the comparison was shown or the files failed to load.
  emit Compared();
}

void PatchComparePane::FillTable() {
  const PatchComparison& comparison = result_->comparison;
  const std::array<int, kSlotCount> order = DisplayOrder(comparison.sections);
  // The rows are shown once they are whole, below.
  const QSignalBlocker quiet(table_);
  table_->setRowCount(kSlotCount);
  int firstToShow = -1;
  for (int row = 0; row < kSlotCount; ++row) {
    // Rows follow DisplayOrder, so a row number is not a slot number; the slot is kept on the
    // Section cell for ShowRow, ShowSlot and CurrentSlot to read back.
    const SlotComparison& slot = comparison.bySlot[order[row]];
    QTableWidgetItem* word = Cell(QString::fromLatin1(SlotWord(slot.slot)));
    word->setData(Qt::UserRole, slot.slot);
    QTableWidgetItem* state = Cell(QString::fromStdString(app::SectionStateText(slot)));
    // A differing section present in both files gets one background and one found in a single file
    // another; a section in neither has greyed text.
    if (!slot.same) state->setBackground(slot.presence == SlotPresence::Both ? QColor(255, 215, 215) : QColor(255, 240, 190));
    if (slot.presence == SlotPresence::Neither) state->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    table_->setItem(row, ColumnSection, word);
    QTableWidgetItem* compared = Cell(slot.compared ? QStringLiteral("\u2713") : QString());
    compared->setTextAlignment(Qt::AlignCenter);
    table_->setItem(row, ColumnCompared, compared);
    table_->setItem(row, ColumnState, state);
    // A side's line count is shown only when that side has the section, so a section in neither
    // leaves both cells blank.
    table_->setItem(row, ColumnALines, Cell(slot.presence == SlotPresence::Both || slot.presence == SlotPresence::OnlyInA
                                                ? QString::number(slot.aLines) : QString()));
    table_->setItem(row, ColumnBLines, Cell(slot.presence == SlotPresence::Both || slot.presence == SlotPresence::OnlyInB
                                                ? QString::number(slot.bLines) : QString()));
    // Open on the first section that makes the difference, else the first
    // that differs at all.
    if (!slot.same && (firstToShow < 0 || (slot.compared && !comparison.bySlot[order[firstToShow]].compared)))
      firstToShow = row;
  }
  // Example: rows 2 (differs, not compared) and 5 (differs, compared) pick row 5; a later compared
  // row 7 would not replace it. With nothing differing, row 0 is opened.
  table_->setCurrentCell(firstToShow < 0 ? 0 : firstToShow, ColumnSection);
  table_->scrollToItem(table_->currentItem());
  // Called directly, because the blocker still silences currentCellChanged here.
  ShowRow(table_->currentRow());
}

// Moving the current cell fires currentCellChanged, which shows the slot's lines; when no row
// holds the slot nothing changes.
void PatchComparePane::ShowSlot(int slot) {
  for (int row = 0; row < table_->rowCount(); ++row)
    if (table_->item(row, ColumnSection)->data(Qt::UserRole).toInt() == slot) {
      table_->setCurrentCell(row, ColumnSection);
      table_->scrollToItem(table_->currentItem());
    }
}

// -1 when there is no current row or no cell in it, as before FillTable or after Clear.
int PatchComparePane::CurrentSlot() const {
  const QTableWidgetItem* item = table_->currentRow() < 0 ? nullptr : table_->item(table_->currentRow(), ColumnSection);
  return item == nullptr ? -1 : item->data(Qt::UserRole).toInt();
}

void PatchComparePane::ShowRow(int row) {
  // Without a result, or for a row outside the table, the label and the lines are emptied.
  if (!result_ || row < 0 || row >= table_->rowCount()) {
    sectionLabel_->clear();
    model_->SetLines({});
    return;
  }
  const QTableWidgetItem* item = table_->item(row, ColumnSection);
  if (item == nullptr) return;
  const int slotNumber = item->data(Qt::UserRole).toInt();
  // bySlot is indexed by the slot kept in the cell, not by the row.
  const SlotComparison& slot = result_->comparison.bySlot[slotNumber];
  bool tooLargeToShow = false;
  if (!slot.same) {
    // A differing section shows the diff lines the comparison already made.
    model_->SetLines(slot.lines);
  } else if (const TSection* section = result_->a.patch->SlotSection(slotNumber)) {
    // A section that is the same is shown whole, within the limits the
    // differences keep to.
    tooLargeToShow = SectionSizeLimit(section) != DiffLimit::None;
    model_->SetLines(tooLargeToShow ? std::vector<DiffLine>() : SameLines(*section));
  } else {
    // Reached when the section is the same but A has none, so there is nothing to list.
    model_->SetLines({});
  }
  sectionLabel_->setText(QString::fromStdString(app::SectionSummaryText(slot, tooLargeToShow)));
}

void PatchComparePane::SetUnified(bool unified) {
  // The model is switched first, so columnCount below gives the columns of the new mode.
  model_->SetUnified(unified);
  if (mode_->currentIndex() != (unified ? 1 : 0)) mode_->setCurrentIndex(unified ? 1 : 0);
  QHeaderView* header = view_->horizontalHeader();
  const int numberWidth = view_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8;
  // All columns are made fixed first, so a column that stretched in the other mode does not keep
  // stretching.
  for (int column = 0; column < model_->columnCount(); ++column) header->setSectionResizeMode(column, QHeaderView::Fixed);
  // Line numbers get room for five digits plus 8 pixels; the text columns stretch, side by side
  // sharing the rest of the width between A and B.
  if (unified) {
    header->resizeSection(SectionDiffModel::UnifiedANumber, numberWidth);
    header->resizeSection(SectionDiffModel::UnifiedBNumber, numberWidth);
    header->resizeSection(SectionDiffModel::UnifiedMark, view_->fontMetrics().horizontalAdvance('+') + 8);
    header->setSectionResizeMode(SectionDiffModel::UnifiedText, QHeaderView::Stretch);
  } else {
    header->resizeSection(SectionDiffModel::ANumber, numberWidth);
    header->resizeSection(SectionDiffModel::BNumber, numberWidth);
    header->setSectionResizeMode(SectionDiffModel::AText, QHeaderView::Stretch);
    header->setSectionResizeMode(SectionDiffModel::BText, QHeaderView::Stretch);
  }
}

}  // namespace pchdupes::results
