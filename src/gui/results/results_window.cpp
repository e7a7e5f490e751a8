#include "results_window.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "desktop_paths.h"
#include "duplicate_filter_model.h"
#include "duplicate_tree_model.h"
#include "error_list_model.h"
#include "search/search.h"
#include "group_tree_view.h"
#include "patch_compare_pane.h"
#include "report/report.h"
#include "resolve_actions.h"
#include "result_snapshot.h"
#include "search_result.h"
#include "similar_tab.h"
#include "window_placement.h"

using pchdupes::results::ContainingFolder;
using pchdupes::results::DisplayPath;
using pchdupes::results::ShownPath;
using pchdupes::results::DuplicateFilterModel;
using pchdupes::results::DuplicateTreeModel;
using pchdupes::results::ErrorListModel;
using pchdupes::results::FileUrl;
using pchdupes::results::PatchComparePane;
using pchdupes::results::PathExists;
using pchdupes::results::ResolveActions;
using pchdupes::results::ResultSnapshot;
using pchdupes::results::SelectedMembers;
using pchdupes::results::SetUpGroupTree;

namespace {

// Up to this many groups on show, all are opened; more would make every
// filter step lay out all their members.
constexpr int kExpandLimit = 1000;

QPushButton* ButtonFor(QAction* action, const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(action->text(), parent);
  button->setObjectName(objectName);
  button->setToolTip(action->toolTip());
  button->setEnabled(action->isEnabled());
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
  return button;
}

// Folders are shown elided from the left, so that the part nearest the file,
// which tells folders apart, stays in sight.
class ElideLeftDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideLeft;
  }
};

// Contents laid out to fill a scroll area's view and never taller: the
// wrapped labels would otherwise have the scroll area give the contents
// their preferred height, not the room there is.
class WithoutHeightForWidth : public QWidget {
public:
  using QWidget::QWidget;
  bool hasHeightForWidth() const override { return false; }
};

// Where the window keeps what the user set up in it (the splitter's place).
QString SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/results-window.ini");
}
constexpr const char* kSplitterKey = "splitter";

QAction* MakeAction(const QString& text, const QString& toolTip, const QString& objectName, QWidget* owner) {
  auto* action = new QAction(text, owner);
  action->setObjectName(objectName);
  action->setToolTip(toolTip);
  action->setEnabled(false);
  owner->addAction(action);
  return action;
}

}  // namespace

ResultsWindow::ResultsWindow(const pchdupes::TSearch& search, const QString& reportFolder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      search_(search),
      reportFolder_(reportFolder),
      groups_(new DuplicateTreeModel(this)),
      filter_(new DuplicateFilterModel(this)),
      errors_(new ErrorListModel(this)),
      unreadable_(new ErrorListModel(this)) {
  setObjectName("ResultsWindow");
  setWindowTitle(tr("Duplicate patches"));
  filter_->SetTree(groups_);

  // Everything scrolls when the screen is too small for the window's
  // smallest layout (a large scale factor on a small screen), so that the
  // window always fits and every control can still be reached.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("ScrollResults");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  auto* inner = new WithoutHeightForWidth(content);
  contentLayout->addWidget(inner);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  auto* layout = new QVBoxLayout(inner);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("TabsResults");
  auto* duplicatesTab = new QWidget(tabs_);
  auto* errorsTab = new QWidget(tabs_);
  BuildDuplicatesTab(duplicatesTab);
  BuildErrorsTab(errorsTab);
  tabs_->addTab(duplicatesTab, QString());
  tabs_->addTab(errorsTab, QString());
  similar_ = new pchdupes::results::SimilarTab(tabs_);
  const int similarIndex = tabs_->addTab(similar_, similar_->Title());
  connect(similar_, &pchdupes::results::SimilarTab::TitleChanged, this,
          [this, similarIndex] { tabs_->setTabText(similarIndex, similar_->Title()); });
  connect(similar_, &pchdupes::results::SimilarTab::Said, this, &ResultsWindow::Say);
  // One move at a time: the other tabs wait while a tab's patches move.
  connect(similar_, &pchdupes::results::SimilarTab::Busy, this,
          [this](bool busy) { tabs_->tabBar()->setEnabled(!busy); });
  layout->addWidget(tabs_, 1);

  labelTotals_ = new QLabel(this);
  labelTotals_->setObjectName("LabelTotals");
  labelTotals_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  labelTotals_->setWordWrap(true);
  layout->addWidget(labelTotals_);

  auto* reportRow = new QHBoxLayout;
  labelReportFolder_ = new QLabel(this);
  labelReportFolder_->setObjectName("LabelReportFolder");
  labelReportFolder_->setWordWrap(true);
  labelReportFolder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  reportRow->addWidget(labelReportFolder_, 1);
  auto* openReports = new QPushButton(tr("Open report folder"), this);
  openReports->setObjectName("ButtonOpenReportFolder");
  openReports->setToolTip(tr("Show the folder with out.txt, dump.txt and errors.txt"));
  connect(openReports, &QPushButton::clicked, this, &ResultsWindow::OpenReportFolder);
  reportRow->addWidget(openReports);
  auto* close = new QPushButton(tr("Close"), this);
  close->setObjectName("ButtonClose");
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  reportRow->addWidget(close);
  layout->addLayout(reportRow);

  // One line whatever it says, so that nothing above moves when a message
  // comes or goes; a longer one is whole in its tooltip.
  labelStatus_ = new QLabel(this);
  labelStatus_->setObjectName("LabelStatus");
  labelStatus_->setWordWrap(false);
  labelStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  labelStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  labelStatus_->setFixedHeight(labelStatus_->fontMetrics().height());
  layout->addWidget(labelStatus_);

  // Escape closes the window, as it would a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  resize(1180, 820);
  pchdupes::FitIntoScreen(this);
  Refresh();
}

void ResultsWindow::BuildDuplicatesTab(QWidget* tab) {
  auto* layout = new QVBoxLayout(tab);
  labelMode_ = new QLabel(tab);
  labelMode_->setObjectName("LabelMode");
  labelMode_->setWordWrap(true);
  layout->addWidget(labelMode_);

  auto* filterRow = new QHBoxLayout;
  auto* filterCaption = new QLabel(tr("&Filter:"), tab);
  editFilter_ = new QLineEdit(tab);
  editFilter_->setObjectName("EditFilter");
  editFilter_->setPlaceholderText(tr("Show only paths containing this text"));
  editFilter_->setClearButtonEnabled(true);
  filterCaption->setBuddy(editFilter_);
  connect(editFilter_, &QLineEdit::textChanged, this, &ResultsWindow::ApplyFilter);
  labelShown_ = new QLabel(tab);
  labelShown_->setObjectName("LabelShown");
  filterRow->addWidget(filterCaption);
  filterRow->addWidget(editFilter_, 1);
  filterRow->addWidget(labelShown_);
  auto* expand = new QPushButton(tr("&Expand all"), tab);
  expand->setObjectName("ButtonExpandAll");
  connect(expand, &QPushButton::clicked, this, &ResultsWindow::ExpandAll);
  auto* collapse = new QPushButton(tr("Co&llapse all"), tab);
  collapse->setObjectName("ButtonCollapseAll");
  connect(collapse, &QPushButton::clicked, this, &ResultsWindow::CollapseAll);
  filterRow->addWidget(expand);
  filterRow->addWidget(collapse);
  layout->addLayout(filterRow);

  tree_ = new QTreeView(tab);
  tree_->setObjectName("TreeGroups");
  tree_->setModel(filter_);
  SetUpGroupTree(*tree_);
  tree_->setTextElideMode(Qt::ElideRight);
  tree_->setItemDelegateForColumn(DuplicateTreeModel::FolderColumn, new ElideLeftDelegate(tree_));
  tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Sorted within the groups by a click on a column's heading; the list's
  // own order until then.
  tree_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  tree_->header()->setSortIndicatorShown(true);
  tree_->header()->setSectionsClickable(true);
  connect(tree_->header(), &QHeaderView::sortIndicatorChanged, filter_,
          [this](int column, Qt::SortOrder order) { filter_->sort(column, order); });

  pane_ = new PatchComparePane(tab);
  pane_->setObjectName("PaneCompare");
  // The pane scrolls within its part of the splitter, so that on a small
  // screen it can be given less than its whole height and the list still
  // has most of the room.
  auto* paneScroll = new QScrollArea(tab);
  paneScroll->setObjectName("ScrollPane");
  paneScroll->setFrameShape(QFrame::NoFrame);
  paneScroll->setWidgetResizable(true);
  auto* paneContent = new QWidget(paneScroll);
  auto* paneContentLayout = new QVBoxLayout(paneContent);
  paneContentLayout->setContentsMargins(0, 0, 0, 0);
  auto* paneHolder = new WithoutHeightForWidth(paneContent);
  auto* paneHolderLayout = new QVBoxLayout(paneHolder);
  paneHolderLayout->setContentsMargins(0, 0, 0, 0);
  paneHolderLayout->addWidget(pane_);
  paneContentLayout->addWidget(paneHolder);
  paneScroll->setWidget(paneContent);
  // The tab's own background shows through, as it did before the pane scrolled.
  paneScroll->viewport()->setAutoFillBackground(false);
  paneContent->setAutoFillBackground(false);
  paneScroll->setMinimumHeight(4 * tree_->fontMetrics().height());
  auto* splitter = splitter_ = new QSplitter(Qt::Vertical, tab);
  splitter->setObjectName("SplitterDetails");
  splitter->addWidget(tree_);
  splitter->addWidget(paneScroll);
  splitter->setChildrenCollapsible(false);
  // The list has most of the room, at first and as the window grows; the
  // user's own division is kept from one session to the next.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitterPlaced_ =
      splitter->restoreState(QSettings(SettingsFile(), QSettings::IniFormat).value(kSplitterKey).toByteArray());
  layout->addWidget(splitter, 1);

  actionOpen_ = MakeAction(tr("&Open"), tr("Open the patch with the desktop's program for it"), "ActionOpen", tree_);
  actionShowInFolder_ = MakeAction(tr("Show in &folder"), tr("Open the folder that holds the patch"),
                                   "ActionShowInFolder", tree_);
  actionCopyPath_ = MakeAction(tr("&Copy path"), tr("Copy the patch's path to the clipboard"), "ActionCopyPath", tree_);
  actionCopyPath_->setShortcut(QKeySequence::Copy);
  actionCopyPath_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  tree_->installEventFilter(this);
  connect(actionOpen_, &QAction::triggered, this, [this] { OpenPath(CurrentMember()); });
  connect(actionShowInFolder_, &QAction::triggered, this, [this] { ShowInFolder(CurrentMember()); });
  connect(actionCopyPath_, &QAction::triggered, this, [this] { CopyPath(CurrentMember()); });
  actionCompare_ = MakeAction(tr("Co&mpare ..."), tr("Compare the two selected patches, or the selected one with a "
                                                     "patch file you choose, in a window of their own"),
                              "ActionCompare", tree_);
  connect(actionCompare_, &QAction::triggered, this, &ResultsWindow::CompareInWindow);
  // Double-click or Enter on a member opens it; on a group it opens the group.
  connect(tree_, &QTreeView::activated, this, [this](const QModelIndex& index) {
    if (!index.data(DuplicateTreeModel::IsGroupRole).toBool()) OpenPath(CurrentMember());
  });
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &ResultsWindow::UpdateActions);
  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ResultsWindow::CompareSelection);
  connect(filter_, &QAbstractItemModel::modelReset, this, &ResultsWindow::UpdateActions);
  // A move, an undo or a new result replaces the list: the pane, the
  // totals and the counts follow what is left.
  connect(groups_, &QAbstractItemModel::modelReset, this, [this] {
    pane_->Clear();
    ShowTexts();
    ShowCount();
  });
  connect(filter_, &QAbstractItemModel::layoutChanged, this, &ResultsWindow::UpdateActions);
  connect(filter_, &QAbstractItemModel::rowsRemoved, this, &ResultsWindow::UpdateActions);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonFor(actionOpen_, "ButtonOpen", tab));
  buttons->addWidget(ButtonFor(actionShowInFolder_, "ButtonShowInFolder", tab));
  buttons->addWidget(ButtonFor(actionCopyPath_, "ButtonCopyPath", tab));
  buttons->addStretch(1);
  layout->addLayout(buttons);

  auto* acting = new QHBoxLayout;
  resolve_ = new ResolveActions(this, groups_, buttons, acting);
  connect(resolve_, &ResolveActions::Said, this, &ResultsWindow::Say);
  connect(resolve_, &ResolveActions::Busy, this, &ResultsWindow::SetBusy);
  layout->addLayout(acting);
}

void ResultsWindow::BuildErrorsTab(QWidget* tab) {
  auto* layout = new QVBoxLayout(tab);
  auto* note = new QLabel(tr("These files could not be read as patches and took no part in the comparison. "
                             "errors.txt lists them too."),
                          tab);
  note->setWordWrap(true);
  layout->addWidget(note);

  listErrors_ = new QListView(tab);
  listErrors_->setObjectName("ListErrors");
  listErrors_->setModel(errors_);
  listErrors_->setUniformItemSizes(true);
  listErrors_->setAlternatingRowColors(true);
  listErrors_->setTextElideMode(Qt::ElideMiddle);
  listErrors_->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(listErrors_, 1);

  // The folders whose patches were not searched at all.
  labelUnreadable_ = new QLabel(tr("These folders could not be read, so the patches in them were not searched:"), tab);
  labelUnreadable_->setObjectName("LabelUnreadableFolders");
  labelUnreadable_->setWordWrap(true);
  layout->addWidget(labelUnreadable_);
  listUnreadable_ = new QListView(tab);
  listUnreadable_->setObjectName("ListUnreadableFolders");
  listUnreadable_->setModel(unreadable_);
  listUnreadable_->setUniformItemSizes(true);
  listUnreadable_->setTextElideMode(Qt::ElideMiddle);
  layout->addWidget(listUnreadable_);

  actionErrorShowInFolder_ = MakeAction(tr("Show in &folder"), tr("Open the folder that holds the file"),
                                        "ActionErrorShowInFolder", listErrors_);
  actionErrorCopyPath_ = MakeAction(tr("&Copy path"), tr("Copy the file's path to the clipboard"),
                                    "ActionErrorCopyPath", listErrors_);
  actionErrorCopyPath_->setShortcut(QKeySequence::Copy);
  actionErrorCopyPath_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(actionErrorShowInFolder_, &QAction::triggered, this, [this] { ShowInFolder(CurrentError()); });
  connect(actionErrorCopyPath_, &QAction::triggered, this, [this] { CopyPath(CurrentError()); });
  connect(listErrors_->selectionModel(), &QItemSelectionModel::currentChanged, this, &ResultsWindow::UpdateActions);
  connect(errors_, &QAbstractItemModel::modelReset, this, &ResultsWindow::UpdateActions);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonFor(actionErrorShowInFolder_, "ButtonErrorShowInFolder", tab));
  buttons->addWidget(ButtonFor(actionErrorCopyPath_, "ButtonErrorCopyPath", tab));
  buttons->addStretch(1);
  layout->addLayout(buttons);
}

void ResultsWindow::Refresh() {
  ShowResult(ResultSnapshot::TakeResult(search_));
  similar_->ShowResult(ResultSnapshot::TakeSimilar(search_));
  // Variants and nothing else: they are what there is to see.
  if (groups_->Result().GroupCount() == 0 && similar_->Groups()->Result().GroupCount() > 0)
    tabs_->setCurrentWidget(similar_);
}

void ResultsWindow::ShowResult(ResultSnapshot result) {
  errors_->SetPaths(result.Errors, result.ErrorMessages, result.ErrorReasons);
  unreadable_->SetPaths(result.UnreadableFolders);
  labelUnreadable_->setVisible(!result.UnreadableFolders.isEmpty());
  listUnreadable_->setVisible(!result.UnreadableFolders.isEmpty());
  // With nothing on the first tab, what there is to see is on the second.
  const bool onlyErrors =
      result.GroupCount() == 0 && (!result.Errors.isEmpty() || !result.UnreadableFolders.isEmpty());
  tabs_->setCurrentIndex(onlyErrors ? 1 : 0);
  editFilter_->blockSignals(true);
  editFilter_->clear();
  editFilter_->blockSignals(false);
  filter_->SetFilterText(QString());
  pane_->Clear();
  groups_->SetResult(std::move(result));
  resolve_->ResultChanged();
  labelStatus_->clear();
  ShowTexts();
  ApplyFilter();
}

void ResultsWindow::ShowTexts() {
  const ResultSnapshot& result = groups_->Result();
  const qsizetype groupCount = result.GroupCount();

  labelMode_->setText(QString::fromStdString(
      pchdupes::app::ModeText(result.Fast, result.Aborted, result.Outdated, static_cast<std::size_t>(groupCount))));
  const QString totals = QString::fromStdString(pchdupes::app::TotalsText(
      result.Patches, static_cast<std::size_t>(groupCount), result.PatchesWithDuplicate,
      static_cast<std::size_t>(result.Errors.size()), static_cast<std::size_t>(result.UnreadableFolders.size())));
  labelTotals_->setText(totals);

  const QString folder =
      reportFolder_.isEmpty() ? QFile::decodeName(QByteArray::fromStdString(search_.ReportFolder())) : reportFolder_;
  const auto name = [](std::string_view file) {
    return QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()));
  };
  labelReportFolder_->setText(tr("Reports (%1, %2, %3) are in: %4")
                                  .arg(name(pchdupes::kOutFileName), name(pchdupes::kDumpFileName),
                                       name(pchdupes::kErrorsFileName), folder));

  tabs_->setTabText(0, tr("Duplicates (%1)").arg(groupCount));
  tabs_->setTabText(1, tr("Errors (%1)").arg(result.Errors.size() + result.UnreadableFolders.size()));
}

void ResultsWindow::ApplyFilter() {
  const QString text = editFilter_->text();
  // The filter starts the view afresh; the current member stays current
  // when it is still on show.
  const QModelIndex current = filter_->mapToSource(tree_->currentIndex());
  filter_->SetFilterText(text);
  const int shown = filter_->rowCount();
  if (allExpanded_ || shown <= kExpandLimit) OpenEveryGroup();
  const QModelIndex stillShown = filter_->mapFromSource(current);
  if (stillShown.isValid()) {
    tree_->setCurrentIndex(stillShown);
    tree_->scrollTo(stillShown);
  }

  ShowCount();
  UpdateActions();
}

void ResultsWindow::ShowCount() { labelShown_->setText(QString::fromStdString(groups_->Shared().ShownCountText())); }

void ResultsWindow::ExpandAll() {
  allExpanded_ = true;
  OpenEveryGroup();
}

void ResultsWindow::OpenEveryGroup() {
  // Not QTreeView::expandAll: it keeps a persistent index for every row it
  // lays out, members too, and the model's hash of a member's index is much
  // the same for every group, so at 200,000 patches it takes minutes. This
  // marks just the groups open and lays the view out once.
  tree_->expandRecursively(QModelIndex(), 1);
}

void ResultsWindow::CollapseAll() {
  allExpanded_ = false;
  tree_->collapseAll();
}

void ResultsWindow::UpdateActions() {
  const bool member = !CurrentMember().isEmpty();
  actionOpen_->setEnabled(member);
  actionShowInFolder_->setEnabled(member);
  actionCopyPath_->setEnabled(member);
  actionCompare_->setEnabled(member);
  const bool error = !CurrentError().isEmpty();
  actionErrorShowInFolder_->setEnabled(error);
  actionErrorCopyPath_->setEnabled(error);
}

QByteArray ResultsWindow::CurrentMember() const {
  return tree_->currentIndex().data(DuplicateTreeModel::PathBytesRole).toByteArray();
}

QByteArray ResultsWindow::CurrentError() const {
  return listErrors_->currentIndex().data(ErrorListModel::PathBytesRole).toByteArray();
}

void ResultsWindow::OpenPath(const QByteArray& path) {
  if (path.isEmpty()) return;
  OpenOnDesktop(path, tr("Opened %1."), tr("The desktop has no program to open %1."));
}

void ResultsWindow::ShowInFolder(const QByteArray& path) {
  if (path.isEmpty()) return;
  OpenOnDesktop(ContainingFolder(path), tr("Opened the folder %1."), tr("The desktop could not open the folder %1."));
}

void ResultsWindow::OpenReportFolder() {
  const QByteArray folder = reportFolder_.isEmpty() ? QByteArray::fromStdString(search_.ReportFolder())
                                                    : QFile::encodeName(reportFolder_);
  OpenOnDesktop(folder.isEmpty() ? QByteArrayLiteral(".") : folder, tr("Opened the report folder %1."),
                tr("The desktop could not open the report folder %1."));
}

void ResultsWindow::OpenOnDesktop(const QByteArray& path, const QString& done, const QString& failed) {
  const QString shown = ShownPath(path);
  if (!PathExists(path)) {
    Say(tr("%1 is no longer there: it was moved or deleted after the run.").arg(shown));
    return;
  }
  Say((QDesktopServices::openUrl(FileUrl(path)) ? done : failed).arg(shown));
}

void ResultsWindow::CopyPath(const QByteArray& path) {
  if (path.isEmpty()) return;
  // The text is what the window shows; the URL keeps the exact bytes for
  // programs that take pasted files.
  auto* mime = new QMimeData;
  mime->setUrls({FileUrl(path)});
  mime->setText(DisplayPath(path));
  QGuiApplication::clipboard()->setMimeData(mime);
  Say(tr("Copied %1 to the clipboard.").arg(ShownPath(path)));
}

void ResultsWindow::Say(const QString& message) {
  labelStatus_->setText(message);
  labelStatus_->setToolTip(message);
}

void ResultsWindow::CompareSelection() {
  const QList<QByteArray> members = SelectedMembers(tree_);
  const pchdupes::TSectionSet sections = groups_->Result().Sections;
  if (members.size() == 2) {
    pane_->Compare(members[0], members[1], sections);
    return;
  }
  // One member, or a group: against the patch its group keeps (a member
  // that is the kept one, against the next).
  const QModelIndex current = filter_->mapToSource(tree_->currentIndex());
  if (members.size() > 2 || !current.isValid()) return pane_->Clear();
  const QModelIndex groupRow = current.parent().isValid() ? current.parent() : current.siblingAtColumn(0);
  const qsizetype group = groupRow.row();
  const pchdupes::results::ResultSnapshot& result = groups_->Result();
  // What is on the disk now: a member edited since the search no longer
  // passes for a duplicate.
  if (current.parent().isValid()) groups_->Recheck(result.Starts[group] + current.row());
  const qsizetype keeper = groups_->KeeperOf(group);
  qsizetype other = current.parent().isValid() ? result.Starts[group] + current.row() : keeper;
  if (other == keeper) other = keeper + 1 < result.Starts[group + 1] ? keeper + 1 : result.Starts[group];
  pane_->Compare(result.Members[keeper], result.Members[other], sections);
}

void ResultsWindow::CompareInWindow() {
  QList<QByteArray> members = SelectedMembers(tree_);
  if (members.isEmpty()) return;
  if (members.size() == 1) {
    // Any other patch, not only one of the run's duplicates.
    QFileDialog choose(this, tr("Compare %1 with").arg(ShownPath(members[0])));
    choose.setObjectName("DialogCompareWith");
    choose.setOption(QFileDialog::DontUseNativeDialog);
    choose.setFileMode(QFileDialog::ExistingFile);
    choose.setNameFilter(tr("nm patches (*.pch *.PCH)"));
    choose.setDirectory(DisplayPath(ContainingFolder(members[0])));
    if (choose.exec() != QDialog::Accepted || choose.selectedFiles().isEmpty()) return;
    members.append(QFile::encodeName(choose.selectedFiles().first()));
  }
  auto* window = new QDialog(this);
  window->setObjectName("DialogCompare");
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(tr("Compare patches"));
  auto* layout = new QVBoxLayout(window);
  auto* pane = new PatchComparePane(window);
  layout->addWidget(pane);
  window->resize(1000, 640);
  pchdupes::FitIntoScreen(window);
  pane->Compare(members[0], members[1], groups_->Result().Sections);
  window->show();
}

bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    actionCopyPath_->trigger();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ResultsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (splitterPlaced_) return;
  splitterPlaced_ = true;
  // Once the window has its size on this screen: two thirds for the list.
  QTimer::singleShot(0, this, [this] {
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    splitter_->setSizes({total * 2 / 3, total - total * 2 / 3});
  });
}

void ResultsWindow::hideEvent(QHideEvent* event) {
  QSettings(SettingsFile(), QSettings::IniFormat).setValue(kSplitterKey, splitter_->saveState());
  QWidget::hideEvent(event);
}

bool ResultsWindow::CanUndo() const { return resolve_->CanUndo() || similar_->CanUndo(); }

void ResultsWindow::SetBusy(bool busy) {
  // While patches move, the list is not to be changed under the move.
  tree_->setEnabled(!busy);
  editFilter_->setEnabled(!busy);
  tabs_->tabBar()->setEnabled(!busy);
}
