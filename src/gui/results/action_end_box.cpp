/*
 * Shows how an action ended in a non-modal warning box that deletes itself on close. The title and
 * status come from the end, the headline becomes the informative text, and each listed line
 * becomes one line of the detailed text.
 */
#include "action_end_box.h"

#include <QMessageBox>
#include <QObject>
#include <QStringList>

namespace pchdupes::results {

void ShowActionEnd(QWidget* parent, const app::ActionEnd& end, const QString& objectName) {
  const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
  auto* box = new QMessageBox(QMessageBox::Warning, text(end.title), text(end.status), QMessageBox::Close, parent);
  box->setObjectName(objectName);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setInformativeText(text(end.headline) + QObject::tr("; the details say why."));
  QStringList listed;
  for (const std::string& line : end.listed) listed.append(text(line));
  box->setDetailedText(listed.join('\n'));
  box->setModal(false);
  box->show();
}

}  // namespace pchdupes::results
