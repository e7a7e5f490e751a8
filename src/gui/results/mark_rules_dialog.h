// "Mark by rule ...": which patch of each group stays, by keep rules in an
// order of the user's, and folders whose patches are all kept.
#pragma once

#include <QByteArray>
#include <QDialog>

#include <string>
#include <vector>

#include "resolve/resolve_plan.h"

class QCheckBox;
class QListWidget;

namespace pchdupes::results {

class MarkRulesDialog : public QDialog {
  Q_OBJECT

public:
  explicit MarkRulesDialog(QWidget* parent = nullptr);

  // The ticked rules, top first; list order decides last in any case.
  std::vector<KeepRule> Rules() const;
  // As path bytes.
  std::vector<std::string> ProtectedFolders() const;
  // Whether groups whose patches have none of the compared sections are
  // marked too; they are left alone unless the user ticks this.
  bool IncludeAllComparedMissing() const;
  void SetIncludeAllComparedMissing(bool include);

  void SetProtectedFolders(const std::vector<std::string>& folders);
  // Adds a folder without asking; the Add button asks with a folder dialog.
  void AddProtectedFolder(const QString& folder);
  // Where the folder dialog opens.
  void SetDialogFolder(const QString& folder) { dialogFolder_ = folder; }

private:
  void MoveRule(int by);
  void AddFolderBytes(const QByteArray& folder);

  QListWidget* rules_;
  QListWidget* protected_;
  QCheckBox* includeEmpty_;
  QString dialogFolder_;
};

}  // namespace pchdupes::results
