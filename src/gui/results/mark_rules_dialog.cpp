/*
 * Builds the dialog that chooses, for each group, the patch that stays: a checkable, reorderable
 * list of keep rules, two folder lists that keep path bytes beside their shown text, and one
 * checkbox. The constructor lays all of it out, and FolderList builds each folder box and wires
 * its Add and Remove buttons. Setters fill the widgets from earlier choices and getters read them
 * back. Rules reads the ticked rows top to bottom and appends First, so the row order is the order
 * in which ties are broken.
 */
#include "mark_rules_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop_paths.h"
#include "move_workflow.h"

namespace pchdupes::results {

namespace {

// Each rule row keeps its KeepRule as an int under this role, so Rules and SetRules find a rule by
// value and never by its translated text.
constexpr int kRuleRole = Qt::UserRole + 1;
// A protected folder's path bytes: the text shown may not give them back.
constexpr int kPathRole = Qt::UserRole + 2;

// The translated label of a rule row; a value the switch does not handle falls through to an empty
// string.
QString RuleText(KeepRule rule) {
  switch (rule) {
    case KeepRule::First: return MarkRulesDialog::tr("The first in the list");
    case KeepRule::Newest: return MarkRulesDialog::tr("The newest (last modified)");
    case KeepRule::Oldest: return MarkRulesDialog::tr("The oldest");
    case KeepRule::ShortestPath: return MarkRulesDialog::tr("The shortest path");
    case KeepRule::LongestPath: return MarkRulesDialog::tr("The longest path");
  }
  return {};
}

// Reads the bytes kept under kPathRole, in row order, not the shown text, so a folder whose name
// VisibleText altered comes back exactly as it was added.
std::vector<std::string> FolderBytes(const QListWidget* list) {
  std::vector<std::string> folders;
  for (int row = 0; row < list->count(); ++row)
    folders.push_back(list->item(row)->data(kPathRole).toByteArray().toStdString());
  return folders;
}

// A folder is skipped when a row with the very same bytes exists already, so no list holds one
// folder twice; any other difference in the bytes makes a new row.
void AddFolderBytes(QListWidget* list, const QByteArray& folder) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->data(kPathRole).toByteArray() == folder) return;
  // The new item belongs to the list from here on: it shows VisibleText's rendering and keeps the
  // real bytes under kPathRole.
  auto* item = new QListWidgetItem(VisibleText(folder), list);
  item->setData(kPathRole, folder);
}

}  // namespace

// Lays out, top to bottom, the explanation, the rules box, the two folder boxes, the checkbox and
// the buttons.
MarkRulesDialog::MarkRulesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("MarkRulesDialog");
  setWindowTitle(tr("Mark by rule"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(tr("In each group one patch stays and the others are marked to be moved. The ticked "
                              "rules choose the one that stays, the first rule first, the next one where the first "
                              "finds a tie; the order of the list decides last."),
                           this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* rulesBox = new QGroupBox(tr("Keep"), this);
  auto* rulesLayout = new QGridLayout(rulesBox);
  rules_ = new QListWidget(rulesBox);
  rules_->setObjectName("ListRules");
  // Each rule but First becomes an unticked, checkable row in the order AllKeepRules gives; First
  // gets no row because Rules appends it itself.
  for (KeepRule rule : AllKeepRules()) {
    if (rule == KeepRule::First) continue;  // always the last word
    auto* item = new QListWidgetItem(RuleText(rule), rules_);
    item->setData(kRuleRole, static_cast<int>(rule));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // The list takes three grid rows of the first column, with Up and Down stacked in the first two
  // rows beside it.
  rulesLayout->addWidget(rules_, 0, 0, 3, 1);
  auto* up = new QPushButton(tr("&Up"), rulesBox);
  up->setObjectName("ButtonRuleUp");
  auto* down = new QPushButton(tr("&Down"), rulesBox);
  down->setObjectName("ButtonRuleDown");
  // Each press moves the current rule one row; MoveRule ignores a move past either end.
  connect(up, &QPushButton::clicked, this, [this] { MoveRule(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveRule(1); });
  rulesLayout->addWidget(up, 0, 1);
  rulesLayout->addWidget(down, 1, 1);
  layout->addWidget(rulesBox);

  protected_ = FolderList(tr("Protected folders: every patch in them stays and is never touched"), "ListProtected",
                          "ButtonAddProtected", "ButtonRemoveProtected", tr("Protect a folder"), layout);
  onlyUnder_ = FolderList(tr("Only under these folders: patches elsewhere stay, as if protected (none: anywhere)"),
                          "ListOnlyUnder", "ButtonAddOnlyUnder", "ButtonRemoveOnlyUnder",
                          tr("Mark only under a folder"), layout);

  includeEmpty_ = new QCheckBox(tr("Mark in groups with &none of the compared sections too (they match only "
                                   "because there is nothing to compare)"),
                                this);
  includeEmpty_->setObjectName("CheckIncludeAllComparedMissing");
  layout->addWidget(includeEmpty_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("ButtonsMarkRules");
  // Accepting only closes the dialog; nothing is marked here, the choices are read through the
  // getters.
  buttons->button(QDialogButtonBox::Ok)->setText(tr("&Mark"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Example: rows Newest (ticked), Oldest, ShortestPath (ticked), LongestPath give {Newest,
// ShortestPath, First}; with nothing ticked the result is {First} alone.
std::vector<KeepRule> MarkRulesDialog::Rules() const {
  std::vector<KeepRule> rules;
  for (int row = 0; row < rules_->count(); ++row) {
    const QListWidgetItem* item = rules_->item(row);
    if (item->checkState() == Qt::Checked) rules.push_back(static_cast<KeepRule>(item->data(kRuleRole).toInt()));
  }
  rules.push_back(KeepRule::First);
  return rules;
}

// Builds one titled box of a folder list with Add and Remove buttons beside it, appends it to the
// dialog's layout and returns the list, which the caller keeps as a member.
QListWidget* MarkRulesDialog::FolderList(const QString& title, const QString& objectName, const QString& addName,
                                         const QString& removeName, const QString& askCaption, QBoxLayout* layout) {
  auto* box = new QGroupBox(title, this);
  auto* boxLayout = new QGridLayout(box);
  auto* list = new QListWidget(box);
  list->setObjectName(objectName);
  boxLayout->addWidget(list, 0, 0, 3, 1);
  auto* add = new QPushButton(tr("&Add folder ..."), box);
  add->setObjectName(addName);
  auto* remove = new QPushButton(tr("&Remove"), box);
  remove->setObjectName(removeName);
  // askCaption is copied into the lambda because the reference parameter would dangle once
  // FolderList returns; dialogFolder_ is read at click time, so SetDialogFolder still counts after
  // construction.
  connect(add, &QPushButton::clicked, this, [this, list, askCaption] {
    const QString folder =
        QFileDialog::getExistingDirectory(this, askCaption, dialogFolder_, QFileDialog::DontUseNativeDialog);
    // An empty name means the folder dialog was cancelled; QFile::encodeName turns a chosen one
    // into the local file-name bytes the lists keep.
    if (!folder.isEmpty()) AddFolderBytes(list, QFile::encodeName(folder));
  });
  // With no current item currentItem returns null and the delete does nothing.
  connect(remove, &QPushButton::clicked, this, [list] { delete list->currentItem(); });
  boxLayout->addWidget(add, 0, 1);
  boxLayout->addWidget(remove, 1, 1);
  layout->addWidget(box);
  return list;
}

// For each position top, looks for the pair's rule from row top down, takes it out, sets its tick
// and puts it back at top; rows above top are already placed, so they never move again. Example:
// rows Newest, Oldest, ShortestPath, LongestPath and pairs (LongestPath, ticked), (Newest, not)
// move LongestPath from row 3 to row 0, then find Newest at row 1 and leave it there unticked.
void MarkRulesDialog::SetRules(const std::vector<KeepRule>& rules) {
  const std::vector<std::pair<KeepRule, bool>> list = app::RuleList(rules);
  for (int top = 0; top < static_cast<int>(list.size()); ++top) {
    const auto [rule, ticked] = list[static_cast<std::size_t>(top)];
    for (int row = top; row < rules_->count(); ++row) {
      if (rules_->item(row)->data(kRuleRole).toInt() != static_cast<int>(rule)) continue;
      QListWidgetItem* item = rules_->takeItem(row);
      item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
      rules_->insertItem(top, item);
      break;
    }
  }
}

// Both getters hand back the kept bytes, never the shown text.
std::vector<std::string> MarkRulesDialog::ProtectedFolders() const { return FolderBytes(protected_); }

std::vector<std::string> MarkRulesDialog::OnlyUnder() const { return FolderBytes(onlyUnder_); }

// The list is emptied first, and AddFolderBytes drops any repeated folder in the input.
void MarkRulesDialog::SetOnlyUnder(const std::vector<std::string>& folders) {
  onlyUnder_->clear();
  for (const std::string& folder : folders) AddFolderBytes(onlyUnder_, QByteArray::fromStdString(folder));
}

// Encoded the same way as a folder chosen with the Add button, so the two compare equal and are
// not added twice.
void MarkRulesDialog::AddOnlyUnderFolder(const QString& folder) { AddFolderBytes(onlyUnder_, QFile::encodeName(folder)); }

bool MarkRulesDialog::IncludeAllComparedMissing() const { return includeEmpty_->isChecked(); }

void MarkRulesDialog::SetIncludeAllComparedMissing(bool include) { includeEmpty_->setChecked(include); }

void MarkRulesDialog::SetProtectedFolders(const std::vector<std::string>& folders) {
  protected_->clear();
  for (const std::string& folder : folders) AddFolderBytes(protected_, QByteArray::fromStdString(folder));
}

void MarkRulesDialog::AddProtectedFolder(const QString& folder) { AddFolderBytes(protected_, QFile::encodeName(folder)); }

// With no current row (-1) or a target before the first or past the last row nothing happens. The
// moved item keeps its tick, and it stays current, so pressing Up or Down again keeps moving the
// same rule. Example: four rows, current row 3, by 1 gives 4, which is past the end, so nothing
// moves.
void MarkRulesDialog::MoveRule(int by) {
  const int row = rules_->currentRow();
  const int to = row + by;
  if (row < 0 || to < 0 || to >= rules_->count()) return;
  QListWidgetItem* item = rules_->takeItem(row);
  rules_->insertItem(to, item);
  rules_->setCurrentRow(to);
}

}  // namespace pchdupes::results
