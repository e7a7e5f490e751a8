// The results window's buttons that act on the marks: Mark by rule, Clear
// marks, the moves to the Trash or into a folder, Undo, and the progress
// bar and Stop of the work they start. What they do is the move workflow's
// (src/app); this binds it to the widgets and the message boxes.
#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "duplicate_tree_model.h"
#include "move_workflow.h"

class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pchdupes::results {

class ResolveActions : public QObject, private app::MoveWorkflowView {
  Q_OBJECT

public:
  // Acts on the marks of `groups` from `window`, which holds the buttons:
  // those that mark go at the end of `marking`, those that move and undo
  // into `moving`.
  ResolveActions(QWidget* window, DuplicateTreeModel* groups, QHBoxLayout* marking, QHBoxLayout* moving);

  // Where the journals go; by default the per-user data folder's "journals".
  void SetJournalFolder(const QString& folder);
  // The journal of the last action, which Undo puts back.
  const std::string& LastJournal() const { return groups_->Shared().UndoJournal(); }
  // Whether Undo has a move to put back.
  bool CanUndo() const { return groups_->Shared().CanUndo(); }
  bool Running() const { return workflow_.Running(); }
  // Whether "Mark by rule" is offered (it is at first).
  void SetRulesOffered(bool offered);
  app::MoveWorkflow& Workflow() { return workflow_; }
  // The other tab's list, which a move from this one changes too.
  void AlsoShownIn(DuplicateTreeModel* other) {
    other_ = other;
    workflow_.AlsoShownIn(other->Shared());
  }

signals:
  // A line for the window's status.
  void Said(const QString& message);
  // Work started or ended: the window disables or enables the rest of
  // itself.
  void Busy(bool busy);

private:
  void UpdateButtons();

  void ShowStatus(const std::string& line) override;
  void ShowRunning(bool running) override;
  void ShowProgress(std::uint64_t done, std::uint64_t total) override;
  void MarksChanged() override { groups_->MarksApplied(); }
  void ListChanging() override {
    groups_->GroupsChanging();
    if (other_ != nullptr) other_->GroupsChanging();
  }
  void ListChanged() override {
    groups_->GroupsChanged();
    if (other_ != nullptr) other_->GroupsChanged();
  }
  void ShowProblems(const app::ActionEnd& end) override;
  std::optional<app::MarkRules> AskMarkRules(const app::MarkRules& current) override;
  std::optional<std::string> AskFolder(const std::string& startIn, const std::string& offer) override;
  bool AskToGoAhead(const std::string& caption, const std::string& question) override;
  app::MoveAnswer AskToMove(const app::MoveQuestionText& question) override;

  QWidget* window_;
  DuplicateTreeModel* groups_;
  DuplicateTreeModel* other_ = nullptr;
  app::MoveWorkflow workflow_;

  QPushButton* markByRule_;
  QPushButton* clearMarks_;
  QPushButton* moveToTrash_;
  QPushButton* moveToFolder_;
  QPushButton* undo_;
  QProgressBar* progress_;
  QPushButton* stop_;
};

}  // namespace pchdupes::results
