#include "similar_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "duplicate_tree_model.h"
#include "group_tree_view.h"
#include "patch_compare_pane.h"
#include "resolve_actions.h"

namespace pchdupes::results {

SimilarTab::SimilarTab(QWidget* parent) : QWidget(parent), groups_(new DuplicateTreeModel(this)) {
  setObjectName("SimilarTab");
  auto* layout = new QVBoxLayout(this);
  labelMode_ = new QLabel(this);
  labelMode_->setObjectName("SimilarLabelMode");
  labelMode_->setWordWrap(true);
  layout->addWidget(labelMode_);

  auto* filterRow = new QHBoxLayout;
  auto* filterCaption = new QLabel(tr("&Filter:"), this);
  editPathFilter_ = new QLineEdit(this);
  editPathFilter_->setObjectName("EditFilter");
  editPathFilter_->setPlaceholderText(tr("Show only paths containing this text"));
  editPathFilter_->setClearButtonEnabled(true);
  filterCaption->setBuddy(editPathFilter_);
  connect(editPathFilter_, &QLineEdit::textChanged, this, &SimilarTab::ApplyPathFilter);
  labelShown_ = new QLabel(this);
  labelShown_->setObjectName("LabelShown");
  filterRow->addWidget(filterCaption);
  filterRow->addWidget(editPathFilter_, 1);
  filterRow->addWidget(labelShown_);
  layout->addLayout(filterRow);

  tree_ = new QTreeView(this);
  tree_->setObjectName("SimilarTree");
  tree_->setModel(groups_);
  SetUpGroupTree(*tree_);

  pane_ = new PatchComparePane(this);
  pane_->setObjectName("SimilarPane");
  splitter_ = TreeAbovePane(tree_, pane_, "SimilarSplitter", this);
  layout->addWidget(splitter_, 1);

  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { CompareSelection(tree_, *groups_, *pane_); });
  // A move, an undo or a new result replaces the list.
  connect(groups_, &QAbstractItemModel::modelReset, this, [this] {
    pane_->Clear();
    // The groups are opened while there are few enough to read through.
    if (groups_->Shared().ShownGroups().size() <= kOpenGroupsUpTo) OpenGroups(*tree_);
    labelShown_->setText(QString::fromStdString(groups_->Shared().ShownCountText()));
    emit TitleChanged();
  });

  auto* marking = new QHBoxLayout;
  marking->addStretch(1);
  layout->addLayout(marking);
  auto* moving = new QHBoxLayout;
  layout->addLayout(moving);
  resolve_ = new ResolveActions(this, groups_, marking, moving);
  connect(resolve_, &ResolveActions::Said, this, &SimilarTab::Said);
  connect(resolve_, &ResolveActions::Busy, this, &SimilarTab::SetBusy);
  // The buttons and the pane's parts are named as on the duplicates' tab;
  // here the names say which tab they are on, so that each name stays one
  // control of the window.
  for (QObject* part : findChildren<QObject*>()) {
    const QString name = part->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("Similar"))) part->setObjectName("Similar" + name);
  }
}

void SimilarTab::ShowResult(app::SearchResult result) {
  pane_->Clear();
  // The text was meant for the last result and would hide parts of this one.
  editPathFilter_->blockSignals(true);
  editPathFilter_->clear();
  editPathFilter_->blockSignals(false);
  groups_->SetResult(std::move(result.groups), result.sections);
}

void SimilarTab::ApplyPathFilter() {
  // The current member stays current when it is still on show.
  const qsizetype current = groups_->MemberOf(tree_->currentIndex());
  groups_->SetPathFilter(editPathFilter_->text());
  const QModelIndex stillShown = groups_->IndexOfMember(current);
  if (stillShown.isValid()) {
    tree_->setCurrentIndex(stillShown);
    tree_->scrollTo(stillShown);
  }
}

bool SimilarTab::CanUndo() const { return resolve_->CanUndo(); }

void SimilarTab::SetModeText(const QString& text) { labelMode_->setText(text); }

void SimilarTab::SetBusy(bool busy) {
  // While patches move, the list is not to be changed under the move.
  tree_->setEnabled(!busy);
  editPathFilter_->setEnabled(!busy);
  emit Busy(busy);
}

}  // namespace pchdupes::results
