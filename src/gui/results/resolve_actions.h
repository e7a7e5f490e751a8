// The results window's part in acting on duplicates: marking by rule,
// moving the marked patches to the Trash or into a folder through the
// core's resolve (checked and journalled), its progress and stop, the
// summary of what was skipped and why, and Undo of the last action.
#pragma once

#include <QObject>
#include <QString>

#include <vector>

#include "duplicate_tree_model.h"

class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pchdupes::results {

class ResolveRun;

class ResolveActions : public QObject {
  Q_OBJECT

public:
  // Acts on the marks of `groups` from `window`, which holds the buttons:
  // those that mark go at the end of `marking`, those that move and undo
  // into `moving`.
  ResolveActions(QWidget* window, DuplicateTreeModel* groups, QHBoxLayout* marking, QHBoxLayout* moving);

  // Where the journals go; by default the per-user data folder's "journals".
  void SetJournalFolder(const QString& folder) { journalFolder_ = folder; }
  QString JournalFolder() const;
  // The journal of the last action, which Undo puts back.
  const std::string& LastJournal() const { return groups_->Shared().UndoJournal(); }
  // Whether Undo has a move to put back.
  bool CanUndo() const { return groups_->Shared().CanUndo(); }
  bool Running() const;
  // Whether "Mark by rule" is offered (it is at first). Rules that keep one
  // patch of a group suit copies; variants are chosen among by hand.
  void SetRulesOffered(bool offered);

  // A new result: the marks start empty, and Undo's journal stays; what it
  // puts back then joins the new list (when it compared the same sections
  // of the same root).
  void ResultChanged();

signals:
  // A line for the window's status.
  void Said(const QString& message);
  // A resolve or undo started or ended: the window disables or enables the
  // rest of itself.
  void Busy(bool busy);

private:
  void MarkByRule();
  void Move(bool trash);
  void Undo();
  void Finished();
  void UpdateButtons();
  void Summarise(const QString& title, const app::ResultsModel::Summary& said);

  QWidget* window_;
  DuplicateTreeModel* groups_;
  ResolveRun* run_;

  QPushButton* markByRule_;
  QPushButton* clearMarks_;
  QPushButton* moveToTrash_;
  QPushButton* moveToFolder_;
  QPushButton* undo_;
  QProgressBar* progress_;
  QPushButton* stop_;

  QString journalFolder_;
  bool rulesOffered_ = true;
  std::vector<KeepRule> rules_{KeepRule::First};
  std::vector<std::string> protectedFolders_;
  bool includeAllComparedMissing_ = false;
};

}  // namespace pchdupes::results
