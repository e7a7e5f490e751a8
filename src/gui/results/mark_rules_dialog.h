// "Mark by rule ...": which patch of each group stays, by keep rules in an
// order of the user's, folders whose patches are all kept, and folders
// only below which patches may be marked.
#pragma once

#include <QByteArray>
#include <QDialog>

#include <string>
#include <vector>

#include "resolve/resolve_plan.h"

class QBoxLayout;
class QCheckBox;
class QListWidget;

namespace pchdupes::results {

class MarkRulesDialog : public QDialog {
  Q_OBJECT

public:
  explicit MarkRulesDialog(QWidget* parent = nullptr);

  // The ticked rules, top first; list order decides last in any case.
  std::vector<KeepRule> Rules() const;
  // Ticks these rules and puts them on top in their order; the others
  // follow, not ticked.
  void SetRules(const std::vector<KeepRule>& rules);
  // As path bytes.
  std::vector<std::string> ProtectedFolders() const;
  // Whether groups whose patches have none of the compared sections are
  // marked too; they are left alone unless the user ticks this.
  bool IncludeAllComparedMissing() const;
  void SetIncludeAllComparedMissing(bool include);

  void SetProtectedFolders(const std::vector<std::string>& folders);
  // Adds a folder without asking; the Add button asks with a folder dialog.
  void AddProtectedFolder(const QString& folder);
  // The folders only below which patches may be marked, as path bytes;
  // empty for anywhere.
  std::vector<std::string> OnlyUnder() const;
  void SetOnlyUnder(const std::vector<std::string>& folders);
  void AddOnlyUnderFolder(const QString& folder);
  // Where the folder dialog opens.
  void SetDialogFolder(const QString& folder) { dialogFolder_ = folder; }

private:
  void MoveRule(int by);
  QListWidget* FolderList(const QString& title, const QString& objectName, const QString& addName,
                         const QString& removeName, const QString& askCaption, QBoxLayout* layout);

  QListWidget* rules_;
  QListWidget* protected_;
  QListWidget* onlyUnder_;
  QCheckBox* includeEmpty_;
  QString dialogFolder_;
};

}  // namespace pchdupes::results
