#include "similar_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "duplicate_tree_model.h"
#include "group_tree_view.h"
#include "patch_compare_pane.h"
#include "resolve_actions.h"
#include "result_snapshot.h"

namespace pchdupes::results {

namespace {

constexpr qsizetype kOpenGroupsUpTo = 1000;

}  // namespace

SimilarTab::SimilarTab(QWidget* parent) : QWidget(parent), groups_(new DuplicateTreeModel(this)) {
  setObjectName("SimilarTab");
  auto* layout = new QVBoxLayout(this);
  labelMode_ = new QLabel(this);
  labelMode_->setObjectName("SimilarLabelMode");
  labelMode_->setWordWrap(true);
  layout->addWidget(labelMode_);

  tree_ = new QTreeView(this);
  tree_->setObjectName("SimilarTree");
  tree_->setModel(groups_);
  SetUpGroupTree(*tree_);

  pane_ = new PatchComparePane(this);
  pane_->setObjectName("SimilarPane");
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName("SimilarSplitter");
  splitter_->addWidget(tree_);
  splitter_->addWidget(pane_);
  splitter_->setChildrenCollapsible(false);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);
  layout->addWidget(splitter_, 1);

  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SimilarTab::CompareSelection);
  // A move, an undo or a new result replaces the list.
  connect(groups_, &QAbstractItemModel::modelReset, this, [this] {
    pane_->Clear();
    // Not expandAll, which lays out every member of a large list; the
    // groups are opened while there are few enough to read through.
    if (groups_->Result().GroupCount() <= kOpenGroupsUpTo) tree_->expandRecursively(QModelIndex(), 1);
    ShowTexts();
  });

  auto* marking = new QHBoxLayout;
  marking->addStretch(1);
  layout->addLayout(marking);
  auto* moving = new QHBoxLayout;
  layout->addLayout(moving);
  resolve_ = new ResolveActions(this, groups_, marking, moving);
  // Variants are not copies: a rule that keeps one of five versions would
  // choose by dates or paths among patches that sound different. The user
  // marks the ones to move, looking at what differs.
  resolve_->SetRulesOffered(false);
  connect(resolve_, &ResolveActions::Said, this, &SimilarTab::Said);
  connect(resolve_, &ResolveActions::Busy, this, &SimilarTab::SetBusy);
  // The buttons and the pane's parts are named as on the duplicates' tab;
  // here the names say which tab they are on, so that each name stays one
  // control of the window.
  for (QObject* part : findChildren<QObject*>()) {
    const QString name = part->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("Similar"))) part->setObjectName("Similar" + name);
  }
  ShowTexts();
}

void SimilarTab::ShowResult(ResultSnapshot result) {
  pane_->Clear();
  groups_->SetResult(std::move(result));
  resolve_->ResultChanged();
}

bool SimilarTab::CanUndo() const { return resolve_->CanUndo(); }

QString SimilarTab::Title() const {
  const ResultSnapshot& result = groups_->Result();
  if (result.SimilarLines == 0) return tr("Similar");
  return tr("Similar (%1)").arg(result.GroupCount());
}

void SimilarTab::ShowTexts() {
  const ResultSnapshot& result = groups_->Result();
  QString mode;
  if (result.SimilarLines == 0) {
    mode = tr("The search did not look for similar patches. Tick \"Similar within\" in the main window and search "
              "again to see the variants of each patch here.");
  } else {
    const QString lines = result.SimilarLines == 1 ? tr("1 line") : tr("%1 lines").arg(result.SimilarLines);
    mode = tr("Variants: each patch here is within %1 (changed, added or removed) of another in its group, on "
              "the compared sections; copies count once, shown by their first patch. \"Lines from the first\" is "
              "each member's distance to its group's first patch. Mark by hand the variants to move: each is "
              "checked right before it moves to be still the file the search read.")
               .arg(lines);
    if (result.Outdated)
      mode = tr("The patch list has changed since the search. Search again to see its similar patches.");
    else if (result.GroupCount() == 0)
      mode += ' ' + tr("No similar patches were found.");
    if (result.Aborted) mode = tr("The search was stopped before it finished; the list may be incomplete.") + ' ' + mode;
  }
  labelMode_->setText(mode);
  emit TitleChanged();
}

void SimilarTab::CompareSelection() {
  const QList<QByteArray> members = SelectedMembers(tree_);
  const ResultSnapshot& result = groups_->Result();
  if (members.size() == 2) {
    pane_->Compare(members[0], members[1], result.Sections);
    return;
  }
  // One member, or a group: against the patch its group keeps (the kept
  // one against the next).
  const QModelIndex current = tree_->currentIndex();
  if (members.size() > 2 || !current.isValid()) return pane_->Clear();
  const QModelIndex groupRow = current.parent().isValid() ? current.parent() : current.siblingAtColumn(0);
  const qsizetype group = groupRow.row();
  // Whether it is still the file the search read.
  if (current.parent().isValid()) groups_->Recheck(result.Starts[group] + current.row());
  const qsizetype keeper = groups_->KeeperOf(group);
  qsizetype other = current.parent().isValid() ? result.Starts[group] + current.row() : keeper;
  if (other == keeper) other = keeper + 1 < result.Starts[group + 1] ? keeper + 1 : result.Starts[group];
  pane_->Compare(result.Members[keeper], result.Members[other], result.Sections);
}

void SimilarTab::SetBusy(bool busy) {
  // While patches move, the list is not to be changed under the move.
  tree_->setEnabled(!busy);
  emit Busy(busy);
}

}  // namespace pchdupes::results
