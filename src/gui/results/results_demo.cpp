// Runs a search over a folder and shows its results window, or saves a
// picture of it: for trying the window out and for the documentation.
//
//   results-demo [--fast] [--filter TEXT] [--select] [--errors] [--save FILE.png] ROOT REPORT_FOLDER
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <exception>

#include "base/errors.h"
#include "search/search.h"
#include "read/section_words.h"
#include "results_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Shows the results window for a search of ROOT.");
  parser.addHelpOption();
  parser.addPositionalArgument("ROOT", "The folder of patches, searched with its subfolders.");
  parser.addPositionalArgument("REPORT_FOLDER", "Where the reports go; it must exist.");
  const QCommandLineOption fast("fast", "Use the fast comparison.");
  const QCommandLineOption filter("filter", "Type TEXT into the filter field.", "TEXT");
  const QCommandLineOption select("select", "Make the first patch of the first group the current one.");
  const QCommandLineOption errors("errors", "Show the errors tab.");
  const QCommandLineOption save("save", "Save a picture of the window to FILE and quit.", "FILE");
  parser.addOptions({fast, filter, select, errors, save});
  parser.process(app);
  const QStringList arguments = parser.positionalArguments();
  if (arguments.size() != 2) parser.showHelp(2);

  pchdupes::TSearch search;
  search.SetFilter(pchdupes::DefaultSections());
  search.SetReportFolder(QFile::encodeName(arguments[1]).toStdString());
  try {
    search.FindPatches(QFile::encodeName(arguments[0]).toStdString(), true);
    search.CompareAll(parser.isSet(fast));
  } catch (const pchdupes::EAbort&) {
    // A stopped run still has results to show.
  } catch (const std::exception& error) {
    std::fprintf(stderr, "results-demo: %s\n", error.what());
    return 1;
  }

  ResultsWindow window(search, arguments[1]);
  if (parser.isSet(filter)) window.findChild<QLineEdit*>("EditFilter")->setText(parser.value(filter));
  if (parser.isSet(select)) {
    auto* tree = window.findChild<QTreeView*>("TreeGroups");
    tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
  }
  if (parser.isSet(errors)) {
    auto* tabs = window.findChild<QTabWidget*>("TabsResults");
    tabs->setCurrentWidget(window.findChild<QWidget*>("TabErrors"));
  }
  window.show();
  if (!parser.isSet(save)) return app.exec();

  // Let the window lay itself out and paint once before the picture.
  const QString file = parser.value(save);
  int status = 0;
  QTimer::singleShot(300, &app, [&] {
    if (!window.grab().save(file, "PNG")) {
      std::fprintf(stderr, "results-demo: cannot write %s\n", QFile::encodeName(file).constData());
      status = 1;
    }
    app.quit();
  });
  app.exec();
  return status;
}
