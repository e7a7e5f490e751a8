// Shows the compare pane on its own for two patch files, or saves a picture
// of it: for trying the pane out until the results window takes it in.
//
//   compare-demo [--sections LIST] [--slot WORD] [--unified] [--save FILE.png] A B
//
// Built on demand (cmake --build BUILD --target compare-demo); for a picture
// without a display: xvfb-run -a compare-demo --save pane.png A B
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <string>

#include "compare/patch_diff.h"
#include "patch_compare_pane.h"
#include "read/section_words.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Compares two patch files in the compare pane.");
  parser.addHelpOption();
  parser.addPositionalArgument("A", "The first patch file.");
  parser.addPositionalArgument("B", "The second patch file.");
  const QCommandLineOption sections("sections", "The section words to compare (default: as the command line).",
                                    "LIST");
  const QCommandLineOption slot("slot", "Show the section of this word.", "WORD");
  const QCommandLineOption unified("unified", "Show the section unified rather than side by side.");
  const QCommandLineOption save("save", "Save a picture of the pane to FILE and quit.", "FILE");
  parser.addOptions({sections, slot, unified, save});
  parser.process(app);
  const QStringList arguments = parser.positionalArguments();
  if (arguments.size() != 2) parser.showHelp(2);

  pchdupes::TSectionSet chosen = pchdupes::DefaultSections();
  if (parser.isSet(sections)) {
    std::string unknown;
    const auto parsed = pchdupes::ParseSections(parser.value(sections).toStdString(), unknown);
    if (!parsed) {
      std::fprintf(stderr, "compare-demo: unknown section word '%s'\n", unknown.c_str());
      return 2;
    }
    chosen = *parsed;
  }

  pchdupes::results::PatchComparePane pane;
  pane.resize(900, 700);
  pane.SetUnified(parser.isSet(unified));
  QObject::connect(&pane, &pchdupes::results::PatchComparePane::Compared, &pane, [&] {
    if (!parser.isSet(slot)) return;
    for (int s = 0; s < pchdupes::kSlotCount; ++s)
      if (pchdupes::SlotWord(s) == parser.value(slot).toStdString()) pane.ShowSlot(s);
  });
  pane.Compare(QFile::encodeName(arguments[0]), QFile::encodeName(arguments[1]), chosen);
  pane.show();
  if (!parser.isSet(save)) return app.exec();

  int status = 0;
  QObject::connect(&pane, &pchdupes::results::PatchComparePane::Compared, &pane, [&] {
    // Let the pane lay itself out and paint once before the picture.
    QTimer::singleShot(300, &app, [&] {
      if (!pane.grab().save(parser.value(save), "PNG")) {
        std::fprintf(stderr, "compare-demo: cannot write %s\n", QFile::encodeName(parser.value(save)).constData());
        status = 1;
      }
      app.quit();
    });
  });
  app.exec();
  return status;
}
