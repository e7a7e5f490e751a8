// pchdupes-gui: finds the patch files under a folder that duplicate one
// another on the sections the user picks.
#include <QApplication>
#include <QIcon>

#include "base/app_path.h"
#include "form_about.h"
#include "form_main.h"
#include "version_info.h"

int main(int argc, char* argv[]) {
  // Both are fixed before any window exists.
  pchdupes::AppPath();
  pchdupes::ReadVersionInfo();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pchdupes-gui"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pchdupes.png")));

  pchdupes::TFormMain formMain;
  pchdupes::TFormAbout formAbout;
  formMain.SetAboutBox(&formAbout);
  formMain.show();
  return QApplication::exec();
}
