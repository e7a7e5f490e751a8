/*
 * Shows a search's result in three tabs: the duplicate groups with a compare pane below them, the
 * similar patches, and the files and folders that failed. ShowResult hands the groups to the tree
 * model and the similar tab and gives both results to app::ResultTabs, which supplies the first
 * tab, the tab titles, the mode texts and the totals the window shows. Each tab has its own
 * ResolveActions, and each is told of the other tab's model, so a move resets both lists. A reset
 * clears the pane and redraws the texts. Paths travel as raw bytes and become text only when
 * shown, and the splitter's division is saved on hide and restored at build time.
 */
#include "results_window.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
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
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "desktop_paths.h"
#include "duplicate_tree_model.h"
#include "eliding_label.h"
#include "error_list_model.h"
#include "search/search.h"
#include "group_tree_view.h"
#include "patch_compare_pane.h"
#include "report/report.h"
#include "resolve_actions.h"
#include "similar_tab.h"
#include "window_placement.h"

using pchdupes::results::ContainingFolder;
using pchdupes::results::DisplayPath;
using pchdupes::results::VisibleText;
using pchdupes::results::DuplicateTreeModel;
using pchdupes::results::ErrorListModel;
using pchdupes::results::OpenGroups;
using pchdupes::results::FileUrl;
using pchdupes::results::PatchComparePane;
using pchdupes::results::PathExists;
using pchdupes::results::ResolveActions;
using pchdupes::results::SelectedMembers;
using pchdupes::results::CompareSelection;
using pchdupes::results::SetUpGroupTree;

namespace {

// The button mirrors the action: a click triggers the action, and the action's changed signal
// keeps the button's enabled state in step, so enabling or disabling the action is enough.
QPushButton* ButtonFor(QAction* action, const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(action->text(), parent);
  button->setObjectName(objectName);
  button->setToolTip(action->toolTip());
  button->setEnabled(action->isEnabled());
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
  return button;
}

// Contents laid out to fill a scroll area's view and never taller: the
// wrapped labels would otherwise have the scroll area give the contents
// their preferred height, not the room there is.
class WithoutHeightForWidth : public QWidget {
public:
  using QWidget::QWidget;
  bool hasHeightForWidth() const override { return false; }
};

// A scroll area without a frame whose contents are a holder of that kind,
// for the caller to lay out.
struct Scrolled {
  QScrollArea* area;
  QWidget* content;
  QWidget* holder;
};

// setWidgetResizable lets the contents follow the viewport's size. The holder sits inside the
// contents without margins, and the caller gives the holder its own layout.
Scrolled ScrolledHolder(const QString& objectName, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setObjectName(objectName);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  auto* content = new QWidget(area);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  auto* holder = new WithoutHeightForWidth(content);
  contentLayout->addWidget(holder);
  area->setWidget(content);
  return {area, content, holder};
}

// A label that wraps its lines; `selectable` lets the user copy from it.
QLabel* WrappingLabel(const QString& objectName, QWidget* parent, bool selectable = false) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// Where the window keeps what the user set up in it (the splitter's place).
QString SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/results-window.ini");
}
constexpr const char* kSplitterKey = "splitter";

// A list of paths, long ones shortened in the middle, where a name and the
// folders it is in both stay in sight.
QListView* PathListView(const QString& objectName, QAbstractItemModel* model, QWidget* parent) {
  auto* list = new QListView(parent);
  list->setObjectName(objectName);
  list->setModel(model);
  // Uniform item sizes let the view measure one row rather than every row, which keeps a long list
  // of failures quick.
  list->setUniformItemSizes(true);
  list->setTextElideMode(Qt::ElideMiddle);
  return list;
}

QAction* MakeAction(const QString& text, const QString& toolTip, const QString& objectName, QWidget* owner) {
  auto* action = new QAction(text, owner);
  action->setObjectName(objectName);
  action->setToolTip(toolTip);
  // Actions start disabled; UpdateActions turns them on once a row is current. Adding an action to
  // its owner makes it an entry in the owner's actions context menu.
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
      errors_(new ErrorListModel(this)),
      unreadable_(new ErrorListModel(this)) {
  setObjectName("ResultsWindow");
  setWindowTitle(tr("Duplicate patches"));

  // Everything scrolls when the screen is too small for the window's
  // smallest layout (a large scale factor on a small screen), so that the
  // window always fits and every control can still be reached.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The whole window sits in one scroll area, and every other widget goes into the holder's
  // layout.
  const Scrolled scroll = ScrolledHolder("ScrollResults", this);
  outer->addWidget(scroll.area);
  auto* layout = new QVBoxLayout(scroll.holder);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("TabsResults");
  duplicatesTab_ = new QWidget(tabs_);
  duplicatesTab_->setObjectName("TabDuplicates");
  errorsTab_ = new QWidget(tabs_);
  errorsTab_->setObjectName("TabErrors");
  // BuildDuplicatesTab creates resolve_, which the calls to AlsoShownIn below rely on.
  BuildDuplicatesTab(duplicatesTab_);
  BuildErrorsTab(errorsTab_);
  similar_ = new pchdupes::results::SimilarTab(tabs_);
  tabs_->addTab(duplicatesTab_, QString());
  tabs_->addTab(similar_, QString());
  tabs_->addTab(errorsTab_, QString());
  // ResultTabs takes the shared lists of both tabs, so it can only be made once the similar tab
  // exists.
  resultTabs_ = std::make_unique<pchdupes::app::ResultTabs>(groups_->Shared(), similar_->Groups()->Shared());
  // What one tab moves leaves the other tab's list too.
  resolve_->AlsoShownIn(similar_->Groups());
  similar_->Resolving()->AlsoShownIn(groups_);
  resultTabs_->SetView(this);
  // A move from the similar patches changes the counts of the whole window.
  connect(similar_, &pchdupes::results::SimilarTab::TitleChanged, this, [this] {
    resultTabs_->Refresh();
    similar_->SetModeText(QString::fromStdString(resultTabs_->ModeText(pchdupes::app::ResultTab::Similar)));
    labelTotals_->setText(QString::fromStdString(resultTabs_->TotalsText()));
  });
  connect(similar_, &pchdupes::results::SimilarTab::Said, this, &ResultsWindow::Say);
  // One move at a time: the other tabs wait while a tab's patches move.
  connect(similar_, &pchdupes::results::SimilarTab::Busy, this,
          [this](bool busy) { tabs_->tabBar()->setEnabled(!busy); });
  layout->addWidget(tabs_, 1);

  labelTotals_ = WrappingLabel("LabelTotals", this, true);
  layout->addWidget(labelTotals_);

  auto* reportRow = new QHBoxLayout;
  labelReportFolder_ = WrappingLabel("LabelReportFolder", this, true);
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
  // comes or goes; a longer one ends in an ellipsis and is whole in its
  // tooltip.
  labelStatus_ = new pchdupes::ElidingLabel(this);
  labelStatus_->setObjectName("LabelStatus");
  labelStatus_->setWordWrap(false);
  labelStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The Ignored width keeps a long message from widening the window, and the fixed height of one
  // line keeps it from growing taller.
  labelStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  labelStatus_->setFixedHeight(labelStatus_->fontMetrics().height());
  layout->addWidget(labelStatus_);

  // Escape closes the window, as it would a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  resize(1180, 820);
  pchdupes::FitIntoScreen(this);
  // Refresh comes last, once every widget and resultTabs_ exist, because ShowResult uses all of
  // them.
  Refresh();
}

void ResultsWindow::BuildDuplicatesTab(QWidget* tab) {
  auto* layout = new QVBoxLayout(tab);
  labelMode_ = WrappingLabel("LabelMode", tab);
  layout->addWidget(labelMode_);
  layout->addLayout(BuildFilterRow(tab));
  BuildGroupTree(tab);
  // TreeAbovePane sets the tree above the compare pane's scroll area in a splitter.
  splitter_ = pchdupes::results::TreeAbovePane(tree_, BuildComparePane(tab), "SplitterDetails", tab);
  // The user's own division is kept from one session to the next.
  splitterPlaced_ =
      splitter_->restoreState(QSettings(SettingsFile(), QSettings::IniFormat).value(kSplitterKey).toByteArray());
  layout->addWidget(splitter_, 1);
  BuildMemberActions();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonFor(actionOpen_, "ButtonOpen", tab));
  buttons->addWidget(ButtonFor(actionShowInFolder_, "ButtonShowInFolder", tab));
  buttons->addWidget(ButtonFor(actionCopyPath_, "ButtonCopyPath", tab));
  buttons->addStretch(1);
  layout->addLayout(buttons);

  auto* acting = new QHBoxLayout;
  // The mark buttons go at the end of the buttons row, after its stretch, so they sit at the
  // right. The move buttons go into the acting row below.
  resolve_ = new ResolveActions(this, groups_, buttons, acting);
  connect(resolve_, &ResolveActions::Said, this, &ResultsWindow::Say);
  connect(resolve_, &ResolveActions::Busy, this, &ResultsWindow::SetBusy);
  layout->addLayout(acting);
}

QHBoxLayout* ResultsWindow::BuildFilterRow(QWidget* tab) {
  auto* filterRow = new QHBoxLayout;
  auto* filterCaption = new QLabel(tr("&Filter:"), tab);
  editPathFilter_ = new QLineEdit(tab);
  editPathFilter_->setObjectName("EditFilter");
  editPathFilter_->setPlaceholderText(tr("Show only paths containing this text"));
  editPathFilter_->setClearButtonEnabled(true);
  filterCaption->setBuddy(editPathFilter_);
  // The filter is applied again on every change of the text.
  connect(editPathFilter_, &QLineEdit::textChanged, this, &ResultsWindow::ApplyPathFilter);
  labelShown_ = new QLabel(tab);
  labelShown_->setObjectName("LabelShown");
  filterRow->addWidget(filterCaption);
  filterRow->addWidget(editPathFilter_, 1);
  filterRow->addWidget(labelShown_);
  auto* expand = new QPushButton(tr("&Expand all"), tab);
  expand->setObjectName("ButtonExpandAll");
  connect(expand, &QPushButton::clicked, this, &ResultsWindow::ExpandAll);
  auto* collapse = new QPushButton(tr("Co&llapse all"), tab);
  collapse->setObjectName("ButtonCollapseAll");
  connect(collapse, &QPushButton::clicked, this, &ResultsWindow::CollapseAll);
  filterRow->addWidget(expand);
  filterRow->addWidget(collapse);
  return filterRow;
}

void ResultsWindow::BuildGroupTree(QWidget* tab) {
  tree_ = new QTreeView(tab);
  tree_->setObjectName("TreeGroups");
  tree_->setModel(groups_);
  SetUpGroupTree(*tree_);
  // A right-click on the tree shows the actions BuildMemberActions adds to it.
  tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Double-click or Enter on a member opens it; on a group it opens the group.
  connect(tree_, &QTreeView::activated, this, [this](const QModelIndex& index) {
    if (!index.data(DuplicateTreeModel::IsGroupRole).toBool()) OpenPath(CurrentMember());
  });
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &ResultsWindow::UpdateActions);
  // Whatever is selected goes to the compare pane, which compares the selected patches.
  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { CompareSelection(tree_, *groups_, *pane_); });
  // Connections run in the order they were made, so the actions are updated before the pane is
  // cleared and the texts are redrawn.
  connect(groups_, &QAbstractItemModel::modelReset, this, &ResultsWindow::UpdateActions);
  // A move, an undo or a new result replaces the list: the pane, the
  // totals and the counts follow what is left.
  connect(groups_, &QAbstractItemModel::modelReset, this, [this] {
    pane_->Clear();
    ShowTexts();
    ShowCount();
  });
  // A layout change can leave a different row current, so the actions are checked again.
  connect(groups_, &QAbstractItemModel::layoutChanged, this, &ResultsWindow::UpdateActions);
}

QWidget* ResultsWindow::BuildComparePane(QWidget* tab) {
  pane_ = new PatchComparePane(tab);
  pane_->setObjectName("PaneCompare");
  // The pane scrolls within its part of the splitter, so that on a small
  // screen it can be given less than its whole height and the list still
  // has most of the room.
  const Scrolled scroll = ScrolledHolder("ScrollPane", tab);
  auto* holderLayout = new QVBoxLayout(scroll.holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  holderLayout->addWidget(pane_);
  // The tab's own background shows through, as it did before the pane scrolled.
  scroll.area->viewport()->setAutoFillBackground(false);
  scroll.content->setAutoFillBackground(false);
  // The pane's area never shrinks below four lines of the tree's font.
  scroll.area->setMinimumHeight(4 * tree_->fontMetrics().height());
  return scroll.area;
}

void ResultsWindow::BuildMemberActions() {
  actionOpen_ = MakeAction(tr("&Open"), tr("Open the patch with the desktop's program for it"), "ActionOpen", tree_);
  actionShowInFolder_ = MakeAction(tr("Show in &folder"), tr("Open the folder that holds the patch"),
                                   "ActionShowInFolder", tree_);
  actionCopyPath_ = MakeAction(tr("&Copy path"), tr("Copy the patch's path to the clipboard"), "ActionCopyPath", tree_);
  actionCopyPath_->setShortcut(QKeySequence::Copy);
  // The shortcut applies only while the tree or one of its children has focus, so Copy in the
  // errors tab reaches that tab's action instead.
  actionCopyPath_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // eventFilter catches the Copy key press on the tree itself, so the action's URL and text land
  // on the clipboard instead of whatever the view would copy.
  tree_->installEventFilter(this);
  connect(actionOpen_, &QAction::triggered, this, [this] { OpenPath(CurrentMember()); });
  connect(actionShowInFolder_, &QAction::triggered, this, [this] { ShowInFolder(CurrentMember()); });
  connect(actionCopyPath_, &QAction::triggered, this, [this] { CopyPath(CurrentMember()); });
  actionCompare_ = MakeAction(tr("Co&mpare ..."), tr("Compare the two selected patches, or the selected one with a "
                                                     "patch file you choose, in a window of their own"),
                              "ActionCompare", tree_);
  connect(actionCompare_, &QAction::triggered, this, &ResultsWindow::CompareInWindow);
}

void ResultsWindow::BuildErrorsTab(QWidget* tab) {
  auto* layout = new QVBoxLayout(tab);
  labelErrorsMode_ = WrappingLabel("LabelErrorsMode", tab);
  layout->addWidget(labelErrorsMode_);

  listErrors_ = PathListView("ListErrors", errors_, tab);
  listErrors_->setAlternatingRowColors(true);
  listErrors_->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(listErrors_, 1);

  // The folders whose patches were not searched at all.
  labelUnreadable_ = WrappingLabel("LabelUnreadableFolders", tab);
  labelUnreadable_->setText(tr("These folders could not be read, so the patches in them were not searched:"));
  layout->addWidget(labelUnreadable_);
  listUnreadable_ = PathListView("ListUnreadableFolders", unreadable_, tab);
  layout->addWidget(listUnreadable_);

  actionErrorShowInFolder_ = MakeAction(tr("Show in &folder"), tr("Open the folder that holds the file"),
                                        "ActionErrorShowInFolder", listErrors_);
  actionErrorCopyPath_ = MakeAction(tr("&Copy path"), tr("Copy the file's path to the clipboard"),
                                    "ActionErrorCopyPath", listErrors_);
  // The same key as the tree's Copy, kept apart by the widget-with-children context.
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

// Takes both results from search_ afresh and shows them.
void ResultsWindow::Refresh() {
  ShowResult(pchdupes::app::TakeSearchResult(search_), pchdupes::app::TakeSimilarResult(search_));
}

void ResultsWindow::ShowResult(pchdupes::app::SearchResult result, pchdupes::app::SearchResult similar) {
  errors_->SetPaths(result.errors, result.errorReasons);
  unreadable_->SetPaths(result.unreadableFolders);
  labelUnreadable_->setVisible(!result.unreadableFolders.empty());
  listUnreadable_->setVisible(!result.unreadableFolders.empty());
  // Signals are blocked so that clearing the text does not filter the old groups. The filter runs
  // once at the end, over the new groups.
  editPathFilter_->blockSignals(true);
  editPathFilter_->clear();
  editPathFilter_->blockSignals(false);
  // The pane is cleared before the groups are replaced, so no comparison stays on show for a patch
  // the new result may not hold.
  pane_->Clear();
  groups_->SetResult(std::move(result.groups), result.sections);
  // One made elsewhere may be empty: its columns are the similar patches' all the same.
  similar.groups.similar = true;
  similar_->ShowResult(similar);
  labelStatus_->clear();
  resultTabs_->SetResult(result, similar);
  ShowTexts();
  // ResultTabs picks which tab opens first.
  tabs_->setCurrentWidget(TabWidget(resultTabs_->First()));
  ApplyPathFilter();
}

// Duplicates falls through to the return after the switch, so the duplicates tab is also the
// answer for any other value.
QWidget* ResultsWindow::TabWidget(pchdupes::app::ResultTab tab) const {
  switch (tab) {
    case pchdupes::app::ResultTab::Similar: return similar_;
    case pchdupes::app::ResultTab::Errors: return errorsTab_;
    case pchdupes::app::ResultTab::Duplicates: break;
  }
  return duplicatesTab_;
}

// tabs and titles are parallel, and each tab's title is found at that tab's position in tabs. With
// tabs {Duplicates, Errors}, Similar is hidden and the errors tab takes titles[1].
void ResultsWindow::ShowTabs(const std::vector<pchdupes::app::ResultTab>& tabs,
                             const std::vector<std::string>& titles) {
  for (const pchdupes::app::ResultTab tab :
       {pchdupes::app::ResultTab::Duplicates, pchdupes::app::ResultTab::Similar, pchdupes::app::ResultTab::Errors}) {
    const int index = tabs_->indexOf(TabWidget(tab));
    const auto at = std::find(tabs.begin(), tabs.end(), tab);
    tabs_->setTabVisible(index, at != tabs.end());
    if (at != tabs.end()) tabs_->setTabText(index, QString::fromStdString(titles[static_cast<std::size_t>(at - tabs.begin())]));
  }
}

void ResultsWindow::ShowTexts() {
  // A model reset before resultTabs_ exists does nothing here.
  if (!resultTabs_) return;
  labelMode_->setText(QString::fromStdString(resultTabs_->ModeText(pchdupes::app::ResultTab::Duplicates)));
  labelErrorsMode_->setText(QString::fromStdString(resultTabs_->ModeText(pchdupes::app::ResultTab::Errors)));
  similar_->SetModeText(QString::fromStdString(resultTabs_->ModeText(pchdupes::app::ResultTab::Similar)));
  labelTotals_->setText(QString::fromStdString(resultTabs_->TotalsText()));

  // The report folder passed to the window wins, and the search's own folder is used only when
  // none was given.
  const QString folder =
      reportFolder_.isEmpty() ? QFile::decodeName(QByteArray::fromStdString(search_.ReportFolder())) : reportFolder_;
  const auto name = [](std::string_view file) {
    return QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()));
  };
  labelReportFolder_->setText(tr("Reports (%1, %2, %3) are in: %4")
                                  .arg(name(pchdupes::kOutFileName), name(pchdupes::kDumpFileName),
                                       name(pchdupes::kErrorsFileName), folder));
  // The texts above are read before this refresh of resultTabs_.
  resultTabs_->Refresh();
}

void ResultsWindow::ApplyPathFilter() {
  const QString text = editPathFilter_->text();
  // The filter starts the view afresh; the current member stays current
  // when it is still on show.
  const qsizetype current = groups_->MemberOf(tree_->currentIndex());
  groups_->SetPathFilter(text);
  // Groups open when the user chose Expand all, or when no more than kOpenGroupsUpTo groups are
  // shown.
  if (allExpanded_ || groups_->Shared().ShownGroups().size() <= pchdupes::results::kOpenGroupsUpTo)
    OpenGroups(*tree_);
  // An invalid index means the filter hid the member, and then no row is made current.
  const QModelIndex stillShown = groups_->IndexOfMember(current);
  if (stillShown.isValid()) {
    tree_->setCurrentIndex(stillShown);
    tree_->scrollTo(stillShown);
  }

  ShowCount();
  UpdateActions();
}

void ResultsWindow::ShowCount() { labelShown_->setText(QString::fromStdString(groups_->Shared().ShownCountText())); }

void ResultsWindow::ExpandAll() {
  // allExpanded_ is remembered, so the next filter opens every group again.
  allExpanded_ = true;
  OpenGroups(*tree_);
}

void ResultsWindow::CollapseAll() {
  allExpanded_ = false;
  tree_->collapseAll();
}

void ResultsWindow::UpdateActions() {
  // Without a current row, data yields an empty QByteArray, which leaves every member action off.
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
  // With no folder from either source, "." opens the current folder.
  const QByteArray folder = reportFolder_.isEmpty() ? QByteArray::fromStdString(search_.ReportFolder())
                                                    : QFile::encodeName(reportFolder_);
  OpenOnDesktop(folder.isEmpty() ? QByteArrayLiteral(".") : folder, tr("Opened the report folder %1."),
                tr("The desktop could not open the report folder %1."));
}

void ResultsWindow::OpenOnDesktop(const QByteArray& path, const QString& done, const QString& failed) {
  const QString shown = VisibleText(path);
  // The existence check comes first, so a file moved since the run gets its own message rather
  // than the desktop's failure.
  if (!PathExists(path)) {
    Say(tr("%1 is no longer there: it was moved or deleted after the run.").arg(shown));
    return;
  }
  // The status shows done or failed depending on openUrl's result, with the path as visible text.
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
  Say(tr("Copied %1 to the clipboard.").arg(VisibleText(path)));
}

void ResultsWindow::Say(const QString& message) {
  labelStatus_->setText(message);
  labelStatus_->setToolTip(message);
}

void ResultsWindow::CompareInWindow() {
  QList<QByteArray> members = SelectedMembers(tree_);
  if (members.isEmpty()) return;
  // With one selected patch the user picks the second one; with two or more, the first two are
  // compared.
  if (members.size() == 1) {
    // Any other patch, not only one of the run's duplicates.
    QFileDialog choose(this, tr("Compare %1 with").arg(VisibleText(members[0])));
    choose.setObjectName("DialogCompareWith");
    choose.setOption(QFileDialog::DontUseNativeDialog);
    choose.setFileMode(QFileDialog::ExistingFile);
    choose.setNameFilter(tr("nm patches (*.pch *.PCH)"));
    // The chooser opens in the folder of the selected patch.
    choose.setDirectory(DisplayPath(ContainingFolder(members[0])));
    if (choose.exec() != QDialog::Accepted || choose.selectedFiles().isEmpty()) return;
    // encodeName turns the chosen text back into file system bytes, the form the other member is
    // in.
    members.append(QFile::encodeName(choose.selectedFiles().first()));
  }
  auto* window = new QDialog(this);
  window->setObjectName("DialogCompare");
  // The window is not modal and deletes itself when closed, so several comparisons can stay open
  // at once.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(tr("Compare patches"));
  auto* layout = new QVBoxLayout(window);
  auto* pane = new PatchComparePane(window);
  layout->addWidget(pane);
  window->resize(1000, 640);
  pchdupes::FitIntoScreen(window);
  // The comparison starts before the window is shown; the pane reads the files on its worker
  // thread.
  pane->Compare(members[0], members[1], groups_->Shared().Sections());
  window->show();
}

bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    actionCopyPath_->trigger();
    // Returning true keeps the key press from reaching the tree.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ResultsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show without a saved division sets one.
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
  // The division is saved on every hide, so closing the window keeps the user's last choice.
  QSettings(SettingsFile(), QSettings::IniFormat).setValue(kSplitterKey, splitter_->saveState());
  QWidget::hideEvent(event);
}

// Undo is possible when either tab has a move to put back.
bool ResultsWindow::CanUndo() const { return resolve_->CanUndo() || similar_->CanUndo(); }

void ResultsWindow::SetBusy(bool busy) {
  // While patches move, the list is not to be changed under the move.
  tree_->setEnabled(!busy);
  editPathFilter_->setEnabled(!busy);
  // The tab bar is locked too, so the user cannot switch to the other tab's list while a move is
  // under way.
  tabs_->tabBar()->setEnabled(!busy);
}
