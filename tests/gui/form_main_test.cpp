// The main window: its controls, the section filter, the run and its
// failures, Exit during a pass, and the Browse dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QScreen>

#include <filesystem>
#include <memory>

#include "child_process.h"
#include "confirmation.h"
#include "eliding_label.h"
#include "failure_handler.h"
#include "base/app_path.h"
#include "search/search.h"
#include "form_main.h"
#include "gui_fixtures.h"
#include "report/report.h"
#include "report/similar_report.h"
#include "unprivileged.h"

using namespace pchdupes;
using namespace pchdupes::testing;

namespace {

// Drives the main window as a user would and checks what it shows and what it writes. For every
// test, init routes failure messages and yes-or-no questions into the messages and questions
// lists, makes fresh temporary report and fallback folders, and then builds and shows a new
// TFormMain, so no test depends on another. Runs start with Do It over patch trees written into
// temporary folders. The tests wait for the RunFinished signal, at most kRunTimeoutMs, and then
// read the reports back. Tests that must act during a run block the worker through the run status
// hook and a Gate until they open it.
constexpr int kRunTimeoutMs = 60000;

// The slots that start checked: module, cable and parameter dumps of both
// areas.
TSectionSet StartingFilter() {
  TSectionSet filter;
  // Slots 6 to 11 are the poly and mono module, cable and parameter dumps, interleaved: 6 is the
  // poly module dump, 7 the mono module dump, 8 the poly cable dump, and so on.
  for (int slot : {6, 7, 8, 9, 10, 11}) filter.Include(slot);
  return filter;
}

}  // namespace

class FormMainTest : public QObject {
  Q_OBJECT

private:
  // Built in init and destroyed in cleanup for every test.
  std::unique_ptr<TFormMain> form;
  // Each failure message the form raises, in order, collected by the sink from init instead of a
  // message box.
  QStringList messages;
  // Each question the form asks; the sink answers every one with goAhead, which init resets to no.
  QStringList questions;
  bool goAhead = false;
  // Fresh for each test, so no report from an earlier test can be found; init hands its path to
  // the form with a trailing slash.
  std::unique_ptr<QTemporaryDir> reports;
  // Holds the data folder the form falls back to when its report folder cannot be written.
  std::unique_ptr<QTemporaryDir> fallback;

  // Looks up a control by object name and type; a missing one stops the whole run with qFatal.
  template <class T = QWidget>
  T* Control(const char* name) {
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    if (!control) qFatal("no control %s", name);
    return control;
  }
  // A string_view need not end in a null, so the name is converted from its data and size.
  QString Report(std::string_view name) const {
    return reports->filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  // Starts a run over `patches` identical patches in `tree` and holds it as
  // the comparison pass begins, so that what the test does next lands inside
  // the pass whatever the speed of the machine. Opening the gate lets it go.
  void StartRunHeldInThePass(const QTemporaryDir& tree, int patches, Gate& gate) {
    // Every patch gets the same text, so the comparison pass has pairs to compare.
    for (int i = 0; i < patches; ++i) {
      WriteFile(tree, QStringLiteral("p%1.pch").arg(i), PatchText(QStringLiteral("1 3 0 0 ")));
    }
    Control<QLineEdit>("EditStartPath")->setText(tree.path());
    // The hook sees each status line and blocks the run on the gate when the comparing line comes.
    // It holds the gate by reference, so the caller must open the gate before the gate goes out of
    // scope.
    form->SetRunStatusHook([&gate](std::string_view line) {
      if (line == kComparingStatus) gate.Wait();
    });
    QTest::mouseClick(Control<QPushButton>("BitBtnDoIt"), Qt::LeftButton);
    // Returns only once the window shows the comparing line, so at that point the run is held
    // inside the pass.
    QTRY_COMPARE_WITH_TIMEOUT(Control<QLabel>("Label2")->text(), QString::fromLatin1(kComparingStatus.data()),
                              kRunTimeoutMs);
  }
  // Drags `urls` onto the window and drops them there, as a file manager
  // does: whether the window took the drag as it entered, then the drop.
  bool DragAndDrop(const QList<QUrl>& urls) {
    // Both events point at this mime data, which is safe here because sendEvent handles each event
    // before it returns.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = form->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    // The drop is sent even after a refused enter, so a test also sees that a refused drag changes
    // nothing.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    return enter.isAccepted();
  }
  void ClickDoItAndWait() {
    // The spy exists before the click so that a run that finishes quickly is not missed.
    QSignalSpy finished(form.get(), &TFormMain::RunFinished);
    QTest::mouseClick(Control<QPushButton>("BitBtnDoIt"), Qt::LeftButton);
    QVERIFY(finished.wait(kRunTimeoutMs));
  }

private slots:
  void init() {
    messages.clear();
    questions.clear();
    goAhead = false;
    // The sinks are in place before the form is built, so nothing the form reports can open a real
    // box.
    SetFailureMessageSink([this](const QString& message) { messages << message; });
    SetQuestionSink([this](const QString& question) {
      questions << question;
      return goAhead;
    });
    reports = std::make_unique<QTemporaryDir>();
    fallback = std::make_unique<QTemporaryDir>();
    form = std::make_unique<TFormMain>();
    form->SetReportFolder(reports->path() + QLatin1Char('/'));
    // Never the user's own data folder.
    form->SetFallbackReportFolder(fallback->filePath(QStringLiteral("data")));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() {
    // The form is destroyed while the sinks, which write into this object's lists, are still set.
    form.reset();
    SetFailureMessageSink(nullptr);
    SetQuestionSink(nullptr);
  }

  void controlsAreInPlace_data();
  void controlsAreInPlace();
  void windowStartsIdleOnTheProgramFolder();
  void tabOrderFollowsTheLayout();
  void eachBoxStandsForItsSlot_data();
  void eachBoxStandsForItsSlot();
  void allAndNoneActOnTheirColumnOnly();
  void runWritesTheThreeReports_data();
  void runWritesTheThreeReports();
  void similarWithinWritesWhatTheCommandLineWrites_data();
  void similarWithinWritesWhatTheCommandLineWrites();
  void resultsButtonFollowsTheLastRun();
  void undoOfAMoveStaysReachableAfterASearchThatFindsNothing();
  void runDisablesDoItAndSectionsUntilItEnds();
  void failedRunShowsTheReasonAndEnablesAgain();
  void unwritableReportFolderFallsBackToTheDataFolder();
  void reportInTheWayIsReportedWithItsReason();
  void statusLinesDoNotOutliveAFailure();
  void windowKeepsItsLaidOutSizeAndOpensOnTheScreen();
  void noSectionTickedAsksBeforeTheRun();
  void enterRunsAndTheFocusComesBackToDoIt();
  void foldersThatCannotBeReadAreReported();
  void badRootShowsAMessageAndWritesNoReport_data();
  void badRootShowsAMessageAndWritesNoReport();
  void exitDuringThePassStopsWithTheAbortedLine();
  void closingOtherwiseLetsTheRunFinish();
  void browseSetsTheRootToTheChosenFolder();
  void browseCancelledLeavesTheRoot();
  void droppedFolderSetsTheRootAndOtherDropsAreRefused();
  void dropDuringARunIsIgnored();
};

// One row per control, tagged with its object name, giving its parent, class, geometry, caption,
// checked state (-1 for anything but a check box), Tag property, and whether its width follows its
// text.
void FormMainTest::controlsAreInPlace_data() {
  QTest::addColumn<QString>("parentName");
  QTest::addColumn<QString>("className");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("checked");  // -1: not a check box
  QTest::addColumn<int>("tag");
  QTest::addColumn<bool>("sizesToText");

  // sizesToText defaults to off, so only the rows passed true are checked by place and height
  // alone.
  auto row = [](const char* name, const char* parent, const char* cls, QRect geometry, const char* caption,
                int checked, int tag, bool sizesToText = false) {
    QTest::newRow(name) << QString::fromLatin1(parent) << QString::fromLatin1(cls) << geometry
                        << QString::fromLatin1(caption) << checked << tag << sizesToText;
  };
  // Controls placed on the window itself carry Tag 0.
  row("Label1", "FormMain", "QLabel", {24, 16, 92, 13}, "Patch root directory", -1, 0, true);
  row("EditStartPath", "FormMain", "QLineEdit", {24, 32, 593, 21}, "", -1, 0);
  row("BitBtnBrowse", "FormMain", "QPushButton", {24, 56, 75, 25}, "Browse ...", -1, 0);
  row("CheckBoxRecursive", "FormMain", "QCheckBox", {512, 56, 105, 17}, "Process subdirs", 1, 0);
  row("CheckBoxFast", "FormMain", "QCheckBox", {512, 80, 105, 17}, "Fast", 0, 0);
  row("CheckBoxSimilar", "FormMain", "QCheckBox", {328, 80, 100, 17}, "Similar within", 0, 0);
  row("ComboBoxSimilarLines", "FormMain", "QComboBox", {428, 78, 76, 21}, "", -1, 0);
  row("GroupBoxFilter", "FormMain", "QGroupBox", {37, 100, 553, 173}, "Sections to be compared", -1, 0);
  // Label2's width of 0 is never compared, because it sizes to its text.
  row("Label2", "FormMain", "QLabel", {24, 280, 0, 13}, "", -1, 0, true);
  row("Label3", "FormMain", "QLabel", {24, 304, 593, 13}, "", -1, 0);
  row("Label4", "FormMain", "QLabel", {24, 320, 593, 13}, "", -1, 0);
  row("ProgressBarRun", "FormMain", "QProgressBar", {24, 336, 593, 14}, "", -1, 0);
  row("BitBtnDoIt", "FormMain", "QPushButton", {24, 352, 75, 25}, "Do It !", -1, 0);
  row("BitBtnImport", "FormMain", "QPushButton", {262, 352, 115, 25}, "Import a pack ...", -1, 0);
  row("BitBtnResults", "FormMain", "QPushButton", {382, 352, 75, 25}, "Results ...", -1, 0);
  row("BitBtnAbout", "FormMain", "QPushButton", {462, 352, 75, 25}, "&About ...", -1, 0);
  row("BitBtnExit", "FormMain", "QPushButton", {542, 352, 75, 25}, "E&xit", -1, 0);

  // Each filter column has a heading label, check boxes stacked 16 px apart, and an All and None
  // button pair, all tagged 1, 2 or 3.
  struct Column {
    int tag;
    int left;
    const char* heading;
    const char* headingCaption;
    const char* prefix;
    std::vector<std::pair<const char*, const char*>> boxes;
    std::vector<bool> checked;
  };
  const Column columns[] = {
      {1, 16, "Label5", "Common", "Common",
       {{"Header", "Header"}, {"CurrentNoteDump", "Current note dump"}, {"MorphMapDump", "Morph map dump"},
        {"KeyboardAssignment", "Keyboard assignment"}, {"ControlMapDump", "Control map dump"}, {"Notes", "Notes"}},
       {false, false, false, false, false, false}},
      {2, 200, "Label6", "Poly area", "Poly",
       {{"ModuleDump", "Module dump"}, {"CableDump", "Cable dump"}, {"ParameterDump", "Parameter dump"},
        {"CustomDump", "Custom dump"}, {"NameDump", "Name dump"}},
       {true, true, true, false, false}},
      {3, 384, "Label7", "Mono area", "Mono",
       {{"ModuleDump", "Module dump"}, {"CableDump", "Cable dump"}, {"ParameterDump", "Parameter dump"},
        {"CustomDump", "Custom dump"}, {"NameDump", "Name dump"}},
       {true, true, true, false, false}},
  };
  // In the Common column (left 16), the sixth box, Notes, sits at y = 40 + 16 * 5 = 120. The All
  // and None buttons sit at y 144, with None 51 px to the right of All.
  for (const Column& column : columns) {
    row(column.heading, "GroupBoxFilter", "QLabel", {column.left, 24, 0, 13}, column.headingCaption, -1, column.tag,
        true);
    for (std::size_t k = 0; k < column.boxes.size(); ++k) {
      const QByteArray name = QByteArray("CheckBox") + column.prefix + column.boxes[k].first;
      row(name.constData(), "GroupBoxFilter", "QCheckBox", {column.left, 40 + 16 * static_cast<int>(k), 153, 17},
          column.boxes[k].second, column.checked[k] ? 1 : 0, column.tag);
    }
    const QByteArray all = QByteArray("BitBtn") + column.prefix + "All";
    const QByteArray none = QByteArray("BitBtn") + column.prefix + "None";
    row(all.constData(), "GroupBoxFilter", "QPushButton", {column.left, 144, 46, 19}, "All", -1, column.tag);
    row(none.constData(), "GroupBoxFilter", "QPushButton", {column.left + 51, 144, 46, 19}, "None", -1, column.tag);
  }
}

void FormMainTest::controlsAreInPlace() {
  QFETCH(QString, parentName);
  QFETCH(QString, className);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  QFETCH(int, checked);
  QFETCH(int, tag);
  QFETCH(bool, sizesToText);

  // The data tag is the control's object name.
  QWidget* control = form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(control);
  QCOMPARE(control->parentWidget()->objectName(), parentName);
  QVERIFY2(control->inherits(className.toLatin1().constData()), control->metaObject()->className());
  // Tag is a dynamic property; a control without it reads 0 here.
  QCOMPARE(control->property("Tag").toInt(), tag);

  if (sizesToText) {
    // Keeps its place and height; its width is whatever the font needs, so
    // the caption is never cut.
    QCOMPARE(control->pos(), geometry.topLeft());
    QCOMPARE(control->height(), geometry.height());
    QVERIFY(control->width() >= control->sizeHint().width());
  } else {
    QCOMPARE(control->geometry(), geometry);
  }

  if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QCOMPARE(button->text(), caption);
    // A caption that fits: its text is no wider than the control.
    QVERIFY2(button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))) < button->width(),
             qPrintable(button->text()));
  }
  if (auto* group = qobject_cast<QGroupBox*>(control)) QCOMPARE(group->title(), caption);
  // checked is 1 or 0 only for check boxes; -1 skips the check.
  if (checked >= 0) QCOMPARE(qobject_cast<QCheckBox*>(control)->isChecked(), checked == 1);
  // Every listed control uses an 8 point font.
  QCOMPARE(control->font().pointSize(), 8);
}

// A new window is idle: the status lines are empty, the progress bar is hidden, Results is
// disabled, the starting filter is set, and the root field holds the program's folder with its
// trailing slash.
void FormMainTest::windowStartsIdleOnTheProgramFolder() {
  QCOMPARE(form->windowTitle(), QStringLiteral("Search duplicate patches - v3.0x format patches only"));
  QCOMPARE(form->size(), QSize(636, 386));
  const QString appPath = QString::fromStdString(AppPath());
  QVERIFY(appPath.endsWith(QLatin1Char('/')));
  QCOMPARE(Control<QLineEdit>("EditStartPath")->text(), appPath);
  QCOMPARE(form->StartPath(), appPath);
  for (const char* label : {"Label2", "Label3", "Label4"}) QVERIFY(Control<QLabel>(label)->text().isEmpty());
  QVERIFY(Control("ProgressBarRun")->isHidden());
  QVERIFY(!Control("BitBtnResults")->isEnabled());
  QCOMPARE(form->Filter(), StartingFilter());

  // The root follows the field, typed or set.
  QTest::keyClicks(Control<QLineEdit>("EditStartPath"), QStringLiteral("x"));
  // Typing x after that folder makes StartPath end in x, so StartPath reads the field's current
  // text.
  QCOMPARE(form->StartPath(), appPath + QLatin1Char('x'));
}

// The tab order runs down the layout, but after Do It come About, Exit, Results and Import, not
// the buttons' left-to-right order.
void FormMainTest::tabOrderFollowsTheLayout() {
  const QStringList expected = {
      "EditStartPath",      "BitBtnBrowse",
      "CheckBoxRecursive",  "CheckBoxFast",       "CheckBoxSimilar", "ComboBoxSimilarLines",
      "CheckBoxCommonHeader", "CheckBoxCommonCurrentNoteDump", "CheckBoxCommonMorphMapDump",
      "CheckBoxCommonKeyboardAssignment", "CheckBoxCommonControlMapDump", "CheckBoxCommonNotes",
      "BitBtnCommonAll",    "BitBtnCommonNone",
      "CheckBoxPolyModuleDump", "CheckBoxPolyCableDump", "CheckBoxPolyParameterDump", "CheckBoxPolyCustomDump",
      "CheckBoxPolyNameDump", "BitBtnPolyAll", "BitBtnPolyNone",
      "CheckBoxMonoModuleDump", "CheckBoxMonoCableDump", "CheckBoxMonoParameterDump", "CheckBoxMonoCustomDump",
      "CheckBoxMonoNameDump", "BitBtnMonoAll", "BitBtnMonoNone",
      "BitBtnDoIt",         "BitBtnAbout",
      "BitBtnExit",         "BitBtnResults",      "BitBtnImport",
  };
  QStringList chain;
  QWidget* start = Control("EditStartPath");
  QWidget* widget = start;
  // Walks the focus chain from the root field and keeps only the widgets that take focus by Tab.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) chain << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != start && chain.size() <= expected.size());
  QCOMPARE(chain, expected);
}

// Slots 0 to 5 are the common sections; from 6 on, poly and mono alternate, so slot 14 is the poly
// name dump and 15 the mono one.
void FormMainTest::eachBoxStandsForItsSlot_data() {
  QTest::addColumn<int>("slot");
  const char* boxes[kSlotCount] = {
      "CheckBoxCommonHeader",   "CheckBoxCommonCurrentNoteDump", "CheckBoxCommonMorphMapDump",
      "CheckBoxCommonKeyboardAssignment", "CheckBoxCommonControlMapDump", "CheckBoxCommonNotes",
      "CheckBoxPolyModuleDump", "CheckBoxMonoModuleDump",    "CheckBoxPolyCableDump",
      "CheckBoxMonoCableDump",  "CheckBoxPolyParameterDump", "CheckBoxMonoParameterDump",
      "CheckBoxPolyCustomDump", "CheckBoxMonoCustomDump",    "CheckBoxPolyNameDump",
      "CheckBoxMonoNameDump",
  };
  for (int slot = 0; slot < kSlotCount; ++slot) QTest::newRow(boxes[slot]) << slot;
}

void FormMainTest::eachBoxStandsForItsSlot() {
  QFETCH(int, slot);
  auto* box = Control<QCheckBox>(QTest::currentDataTag());
  const bool wasChecked = box->isChecked();
  QCOMPARE(form->Filter().Contains(slot), wasChecked);

  // A click changes exactly this box's slot, both ways.
  TSectionSet expected = form->Filter();
  // x = 6 at mid-height lands on the check indicator, and a click there toggles the box.
  const QPoint indicator(6, box->height() / 2);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
  QCOMPARE(box->isChecked(), !wasChecked);
  wasChecked ? expected.Exclude(slot) : expected.Include(slot);
  QCOMPARE(form->Filter(), expected);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
  // The second click restores the box, so the whole filter is back at its start.
  QCOMPARE(form->Filter(), StartingFilter());
}

// All and None change only their own column's slots. None on Poly drops 6, 8 and 10, and All on
// Poly adds the even slots 6 to 14, including the custom and name dumps that start unticked.
void FormMainTest::allAndNoneActOnTheirColumnOnly() {
  TSectionSet expected = StartingFilter();
  QTest::mouseClick(Control<QPushButton>("BitBtnPolyNone"), Qt::LeftButton);
  for (int slot : {6, 8, 10}) expected.Exclude(slot);
  QCOMPARE(form->Filter(), expected);
  for (auto* box : Control("GroupBoxFilter")->findChildren<QCheckBox*>()) {
    if (box->objectName().startsWith(QStringLiteral("CheckBoxPoly"))) QVERIFY(!box->isChecked());
  }
  QVERIFY(Control<QCheckBox>("CheckBoxMonoModuleDump")->isChecked());

  QTest::mouseClick(Control<QPushButton>("BitBtnPolyAll"), Qt::LeftButton);
  for (int slot : {6, 8, 10, 12, 14}) expected.Include(slot);
  QCOMPARE(form->Filter(), expected);

  QTest::mouseClick(Control<QPushButton>("BitBtnCommonAll"), Qt::LeftButton);
  for (int slot = 0; slot <= 5; ++slot) expected.Include(slot);
  QCOMPARE(form->Filter(), expected);

  QTest::mouseClick(Control<QPushButton>("BitBtnMonoNone"), Qt::LeftButton);
  for (int slot : {7, 9, 11, 13, 15}) expected.Exclude(slot);
  QCOMPARE(form->Filter(), expected);

  // The two option boxes carry no group and are never touched.
  QVERIFY(Control<QCheckBox>("CheckBoxRecursive")->isChecked());
  QVERIFY(!Control<QCheckBox>("CheckBoxFast")->isChecked());
}

// Recursive, recursive with Fast, and the top folder alone.
void FormMainTest::runWritesTheThreeReports_data() {
  QTest::addColumn<bool>("recursive");
  QTest::addColumn<bool>("fast");
  QTest::newRow("recursive") << true << false;
  QTest::newRow("recursive, fast") << true << true;
  QTest::newRow("top folder only") << false << false;
}

void FormMainTest::runWritesTheThreeReports() {
  QFETCH(bool, recursive);
  QFETCH(bool, fast);
  QTemporaryDir tree;
  // a, b and d share one text and c differs; bad.pch is rejected on load, and notes.txt is no
  // patch at all.
  const QString a = WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  const QString b = WriteFile(tree, QStringLiteral("bank/b.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  const QString c = WriteFile(tree, QStringLiteral("c.pch"), PatchText(QStringLiteral("2 17 1 0 ")));
  const QString d = WriteFile(tree, QStringLiteral("d.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  const QString bad = WriteFile(tree, QStringLiteral("bank/bad.pch"), RejectedPatchText());
  WriteFile(tree, QStringLiteral("notes.txt"), QStringLiteral("not a patch"));

  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  Control<QCheckBox>("CheckBoxRecursive")->setChecked(recursive);
  Control<QCheckBox>("CheckBoxFast")->setChecked(fast);
  ClickDoItAndWait();

  QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
  const QString pad = QString::fromLatin1(kDuplicateIndent.data(), static_cast<qsizetype>(kDuplicateIndent.size()));
  // Each out group opens with an empty line, followed by the patch and then its duplicates
  // indented by kDuplicateIndent.
  QStringList dump, errors, out;
  if (recursive) {
    // The dump lists every loaded patch in path order, with bank/b.pch between a.pch and c.pch;
    // the rejected patch goes to errors only.
    dump = {a, b, c, d};
    errors = {bad};
    // Without Fast, each of a, b and d heads a group that lists the other two; with Fast, the
    // expected out pairs a with b and b with d only.
    out = fast ? QStringList{"", a, pad + b, "", b, pad + d}
               : QStringList{"", a, pad + b, pad + d, "", b, pad + a, pad + d, "", d, pad + a, pad + b};
  } else {
    // Not recursive: the bank folder is skipped, so b.pch and bad.pch are absent, and the errors
    // report is empty but still written.
    dump = {a, c, d};
    out = {"", a, pad + d, "", d, pad + a};
  }
  QCOMPARE(ReportLines(Report(kDumpFileName)), dump);
  QVERIFY(QFile::exists(Report(kErrorsFileName)));
  QCOMPARE(ReportLines(Report(kErrorsFileName)), errors);
  QCOMPARE(ReportLines(Report(kOutFileName)), out);
  // No similar report is written without Similar within.
  QVERIFY(!QFile::exists(Report(kSimilarFileName)));

  // The count in the summary is the number of dumped patches, 4 or 3 here.
  QVERIFY(Control<QLabel>("Label2")->text().startsWith(
      QStringLiteral("Done, processed %1 patches in ").arg(dump.size())));
  QCOMPARE(Control<QLabel>("Label3")->text(), QStringLiteral("The reports are in ") + reports->path() + QLatin1Char('/'));
  QVERIFY(Control<QLabel>("Label4")->text().isEmpty());
  QVERIFY(Control("ProgressBarRun")->isHidden());
  QVERIFY(Control("BitBtnResults")->isEnabled());
  QCOMPARE(form->Search().PatchList().Count(), static_cast<std::size_t>(dump.size()));
}

// Similar within 1 line, and similar within 3 lines with Fast.
void FormMainTest::similarWithinWritesWhatTheCommandLineWrites_data() {
  QTest::addColumn<int>("lines");
  QTest::addColumn<bool>("fast");
  QTest::newRow("within 1") << 1 << false;
  QTest::newRow("within 3, fast") << 3 << true;
}

void FormMainTest::similarWithinWritesWhatTheCommandLineWrites() {
  QFETCH(int, lines);
  QFETCH(bool, fast);
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  WriteFile(tree, QStringLiteral("bank/b.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  // A module changed; a module added; three lines away.
  WriteFile(tree, QStringLiteral("c.pch"), PatchText(QStringLiteral("2 17 1 0 ")));
  WriteFile(tree, QStringLiteral("bank/e.pch"), PatchText(QStringLiteral("1 3 0 0 \r\n4 9 0 0 ")));
  WriteFile(tree, QStringLiteral("f.pch"), PatchText(QStringLiteral("7 7 7 7 \r\n8 8 8 8 \r\n9 9 9 9 ")));

  auto* similar = Control<QCheckBox>("CheckBoxSimilar");
  auto* choice = Control<QComboBox>("ComboBoxSimilarLines");
  QVERIFY(!similar->isChecked());
  QVERIFY(!choice->isEnabled());
  // Item 0 is 1 line and the default item 1 is 2 lines, so index lines - 1 picks the wanted count.
  QCOMPARE(choice->count(), 10);
  QCOMPARE(choice->itemText(0), QStringLiteral("1 line"));
  QCOMPARE(choice->currentText(), QStringLiteral("2 lines"));
  // The share a pair must also lie within, where a pointer finds it.
  for (const QWidget* told : {static_cast<QWidget*>(similar), static_cast<QWidget*>(choice)})
    QVERIFY2(told->toolTip().contains(QStringLiteral("at most 25 % of the smaller patch's compared lines")),
             qPrintable(told->toolTip()));
  // Ticking Similar within enables the line choice.
  QTest::mouseClick(similar, Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
  QVERIFY(choice->isEnabled());
  choice->setCurrentIndex(lines - 1);
  Control<QCheckBox>("CheckBoxFast")->setChecked(fast);
  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  ClickDoItAndWait();
  QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));

  QTemporaryDir cli;
  // The command line gets the same options: -q, the line count, the output folder and the root,
  // with --fast first when the window ran with Fast.
  std::vector<std::string> arguments = {"-q", "--similar", std::to_string(lines), "-o", cli.path().toStdString(),
                                        tree.path().toStdString()};
  if (fast) arguments.insert(arguments.begin(), "--fast");
  const ChildResult result = RunPchdupes(arguments);
  QVERIFY2(result.exitCode == 0, Describe(result).c_str());
  QFile mine(Report(kSimilarFileName));
  QFile theirs(cli.filePath(QStringLiteral("similar.txt")));
  QVERIFY(mine.open(QIODevice::ReadOnly));
  QVERIFY(theirs.open(QIODevice::ReadOnly));
  const QByteArray written = mine.readAll();
  // The window's similar report must match the command line's byte for byte, and it must not be
  // empty.
  QCOMPARE(written, theirs.readAll());
  QVERIFY(!written.isEmpty());
  const QString status = Control<QLabel>("Label2")->text();
  // These files give exactly one similar group.
  QVERIFY2(status.endsWith(QStringLiteral(" 1 similar group.")), qPrintable(status));

  // Off again: the next run's reports stand alone, without that similar.txt.
  QTest::mouseClick(similar, Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
  QVERIFY(!choice->isEnabled());
  ClickDoItAndWait();
  QVERIFY(QFile::exists(Report(kOutFileName)));
  // The earlier similar report was in this same folder, so a run without Similar within removes
  // it.
  QVERIFY(!QFile::exists(Report(kSimilarFileName)));
  QVERIFY2(!Control<QLabel>("Label2")->text().contains(QStringLiteral("similar")),
           qPrintable(Control<QLabel>("Label2")->text()));
}

// Results is enabled only when the last run found something to show: duplicates, or files that
// failed to load.
void FormMainTest::resultsButtonFollowsTheLastRun() {
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  const QString twin = WriteFile(tree, QStringLiteral("b.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  ClickDoItAndWait();
  auto* results = Control<QPushButton>("BitBtnResults");
  QVERIFY(results->isEnabled());

  // Each click on Results emits ResultsRequested once.
  QSignalSpy requested(form.get(), &TFormMain::ResultsRequested);
  QTest::mouseClick(results, Qt::LeftButton);
  QCOMPARE(requested.count(), 1);
#ifdef PCHDUPES_EXPECT_RESULTS_WINDOW
  QWidget* window = nullptr;
  for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->inherits("ResultsWindow")) window = child;
  }
  QVERIFY(window);
  QVERIFY(window->isVisible());
  QVERIFY(window->isWindow());
#endif

  // Without duplicates there is nothing to show.
  QFile::remove(twin);
  ClickDoItAndWait();
  QVERIFY(!results->isEnabled());
#ifdef PCHDUPES_EXPECT_RESULTS_WINDOW
  // A run with nothing to show also hides the results window if it is open.
  QVERIFY(!window->isVisible());
#endif

  // Files that failed to load are something to show.
  WriteFile(tree, QStringLiteral("bad.pch"), RejectedPatchText());
  ClickDoItAndWait();
  QVERIFY(results->isEnabled());
#ifdef PCHDUPES_EXPECT_RESULTS_WINDOW
  QTest::mouseClick(results, Qt::LeftButton);
  auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("TabsResults"));
  QVERIFY(tabs);
  // With only load failures to show, the window opens on its errors tab.
  QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TabErrors"));
#endif
}

// The results window's Undo of a move is reached through "Results ...": a
// search that finds nothing must not close that way while a move can be
// undone, and the patches that come back are in the list again.
void FormMainTest::undoOfAMoveStaysReachableAfterASearchThatFindsNothing() {
#ifndef PCHDUPES_EXPECT_RESULTS_WINDOW
  // Without the results window there is no Undo to reach.
  QSKIP("built without the results window");
#else
  QTemporaryDir tree;
  QTemporaryDir data;
  // Kept so that it can be put back at the end of the test.
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));  // where the window's journals go
  WriteFile(tree, QStringLiteral("bank/a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  const QString twin = WriteFile(tree, QStringLiteral("bank/b.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  // The root is bank itself, so the one group holds exactly a.pch and b.pch.
  Control<QLineEdit>("EditStartPath")->setText(tree.path() + QStringLiteral("/bank"));
  ClickDoItAndWait();
  QTest::mouseClick(Control<QPushButton>("BitBtnResults"), Qt::LeftButton);
  QWidget* window = nullptr;
  for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->inherits("ResultsWindow")) window = child;
  QVERIFY(window);
  auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("TreeGroups"));
  // Row 1 under group 0 is the group's second patch, which the test expects to be b.pch; ticking
  // it marks it for the move.
  const QModelIndex b = list->model()->index(1, 0, list->model()->index(0, 0));
  QVERIFY(list->model()->setData(b, Qt::Checked, Qt::CheckStateRole));

  // The folder to move into, then the confirmation, as they open.
  const QString target = data.path() + QStringLiteral("/moved");
  QDir().mkpath(target);
  // Polls every 10 ms for the modal dialog in front: it fills in the folder dialog, then answers
  // Yes on the confirmation and stops.
  auto* answer = new QTimer(window);
  connect(answer, &QTimer::timeout, window, [target, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* choose = qobject_cast<QFileDialog*>(modal)) {
      // Typed in whole: choosing it in the list would race with the
      // dialog's listing of folders, which it reads on a thread of its own.
      choose->findChild<QLineEdit*>("fileNameEdit")->setText(target);
      static_cast<QDialog*>(choose)->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->button(QMessageBox::Yes)->click();
      answer->stop();
    }
  });
  answer->start(10);
  // The timer answers both dialogs, and Undo becomes enabled once the move is done.
  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ButtonMoveToFolder")), Qt::LeftButton);
  auto* undo = window->findChild<QPushButton*>(QStringLiteral("ButtonUndo"));
  QTRY_VERIFY_WITH_TIMEOUT(undo->isEnabled(), kRunTimeoutMs);
  QVERIFY(!QFile::exists(twin));

  // Only a.pch is left, so this search finds no duplicate, yet Results stays enabled because the
  // move can still be undone.
  ClickDoItAndWait();
  QVERIFY(Control("BitBtnResults")->isEnabled());
  QTest::mouseClick(Control<QPushButton>("BitBtnResults"), Qt::LeftButton);
  QVERIFY(window->isVisible());
  // The window opens with no groups. Undoing the move brings b.pch back, and its group of two
  // returns to the list.
  QCOMPARE(list->model()->rowCount(), 0);
  QTest::mouseClick(undo, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(twin), kRunTimeoutMs);
  QTRY_COMPARE(list->model()->rowCount(), 1);
  QCOMPARE(list->model()->rowCount(list->model()->index(0, 0)), 2);
  qputenv("XDG_DATA_HOME", dataHome);
#endif
}

// The run is held at the finding status so that the window can be checked mid-run.
void FormMainTest::runDisablesDoItAndSectionsUntilItEnds() {
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  Control<QLineEdit>("EditStartPath")->setText(tree.path());

  Gate gate;
  form->SetRunStatusHook([&gate](std::string_view line) {
    if (line == kFindingStatus) gate.Wait();
  });
  QSignalSpy finished(form.get(), &TFormMain::RunFinished);
  QTest::mouseClick(Control<QPushButton>("BitBtnDoIt"), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(Control<QLabel>("Label2")->text(), QString::fromLatin1(kFindingStatus.data()),
                            kRunTimeoutMs);

  // During the run, Do It, the filter group with its contents, and Results are disabled, and the
  // progress bar shows.
  QVERIFY(form->Running());
  QVERIFY(!Control("BitBtnDoIt")->isEnabled());
  QVERIFY(!Control("GroupBoxFilter")->isEnabled());
  QVERIFY(!Control("CheckBoxPolyModuleDump")->isEnabled());
  QVERIFY(!Control("BitBtnMonoAll")->isEnabled());
  QVERIFY(!Control("BitBtnResults")->isEnabled());
  QVERIFY(Control("ProgressBarRun")->isVisible());
  // These controls stay usable during a run.
  for (const char* live : {"EditStartPath", "BitBtnBrowse", "CheckBoxRecursive", "CheckBoxFast", "BitBtnAbout",
                           "BitBtnExit"}) {
    QVERIFY2(Control(live)->isEnabled(), live);
  }
  // The window still takes clicks while the worker is busy.
  QTest::mouseClick(Control<QCheckBox>("CheckBoxFast"), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
  QVERIFY(Control<QCheckBox>("CheckBoxFast")->isChecked());
  // A second press of Do It cannot start another run.
  QTest::mouseClick(Control<QPushButton>("BitBtnDoIt"), Qt::LeftButton);

  gate.Open();
  QVERIFY(finished.wait(kRunTimeoutMs));
  // Exactly one RunFinished, so the second press started nothing.
  QCOMPARE(finished.count(), 1);
  QVERIFY(!form->Running());
  QVERIFY(Control("BitBtnDoIt")->isEnabled());
  QVERIFY(Control("GroupBoxFilter")->isEnabled());
  QVERIFY(Control("CheckBoxPolyModuleDump")->isEnabled());
  QVERIFY(Control("ProgressBarRun")->isHidden());
  QVERIFY(messages.isEmpty());
}

void FormMainTest::failedRunShowsTheReasonAndEnablesAgain() {
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  // A report folder that is not there fails as a read-only one would, also
  // for a test run as root.
  const QString missingFolder = reports->filePath(QStringLiteral("gone")) + QLatin1Char('/');
  form->SetReportFolder(missingFolder);
  // Nor can the data folder be made, under a file.
  const QString aFile = WriteFile(*fallback, QStringLiteral("a file"), QStringLiteral("x"));
  form->SetFallbackReportFolder(aFile + QStringLiteral("/data"));

  ClickDoItAndWait();
  // One message only, although the fallback failed as well.
  QCOMPARE(messages.size(), 1);
  QVERIFY2(messages.first().contains(missingFolder + QString::fromLatin1(kDumpFileName.data())),
           qPrintable(messages.first()));
  QVERIFY2(messages.first().contains(QStringLiteral("No such file or directory")), qPrintable(messages.first()));
  QVERIFY(Control("BitBtnDoIt")->isEnabled());
  QVERIFY(Control("GroupBoxFilter")->isEnabled());
  QVERIFY(!Control("BitBtnResults")->isEnabled());
  // The status says the run failed, not that it is comparing.
  QCOMPARE(Control<QLabel>("Label2")->text(),
           QStringLiteral("Failed: Cannot write ") + missingFolder + QStringLiteral("dump.txt: No such file or directory"));

  // The program goes on: the next run, with a folder that works, succeeds.
  form->SetReportFolder(reports->path());
  ClickDoItAndWait();
  // Still only the one message from the failed run.
  QCOMPARE(messages.size(), 1);
  QCOMPARE(ReportLines(Report(kDumpFileName)).size(), 1);
}

// An installed program's folder is usually not the user's to write: the
// reports then go to the per-user data folder, and the window says so.
void FormMainTest::unwritableReportFolderFallsBackToTheDataFolder() {
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  WriteFile(tree, QStringLiteral("b.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  // A folder under a file cannot be written, also for a test run as root.
  const QString aFile = WriteFile(*reports, QStringLiteral("a file"), QStringLiteral("x"));
  form->SetReportFolder(aFile + QStringLiteral("/program/"));
  // The fallback path the form should use, with the trailing slash that UsedReportFolder returns.
  const QString data = fallback->filePath(QStringLiteral("data")) + QLatin1Char('/');

  ClickDoItAndWait();
  QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
  QCOMPARE(form->UsedReportFolder(), data);
  QCOMPARE(ReportLines(data + QStringLiteral("dump.txt")).size(), 2);
  // Two identical patches give two groups, each an empty line, the patch and its indented twin: 6
  // lines.
  QCOMPARE(ReportLines(data + QStringLiteral("out.txt")).size(), 6);
  QVERIFY(Control<QLabel>("Label2")->text().startsWith(QStringLiteral("Done, processed 2 patches in ")));
  // Label3 tells the user why the reports are elsewhere.
  QCOMPARE(Control<QLabel>("Label3")->text(),
           QStringLiteral("The program's folder cannot be written: the reports are in ") + data);
#ifdef PCHDUPES_EXPECT_RESULTS_WINDOW
  QTest::mouseClick(Control<QPushButton>("BitBtnResults"), Qt::LeftButton);
  // The results window names the folder that was actually used.
  auto* where = form->findChild<QLabel*>(QStringLiteral("LabelReportFolder"));
  QVERIFY(where);
  QVERIFY2(where->text().endsWith(data), qPrintable(where->text()));
#endif

  // With the first choice writable again it is used again.
  form->SetReportFolder(reports->path() + QLatin1Char('/'));
  ClickDoItAndWait();
  QCOMPARE(ReportLines(Report(kDumpFileName)).size(), 2);
  QCOMPARE(Control<QLabel>("Label3")->text(), QStringLiteral("The reports are in ") + reports->path() + QLatin1Char('/'));
}

void FormMainTest::reportInTheWayIsReportedWithItsReason() {
  // The program's folder can be written, but a folder is in the way of
  // dump.txt: the message says so, and nothing about installing.
  const QString programFolder = QString::fromStdString(AppPath());
  const QString inTheWay = programFolder + QString::fromLatin1(kDumpFileName.data());
  QVERIFY(QDir().mkdir(inTheWay));
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  form->SetReportFolder(programFolder);
  ClickDoItAndWait();
  // Removed before the checks, so a failing comparison cannot leave the folder behind in the
  // program's folder.
  QDir().rmdir(inTheWay);
  // Exactly one message, with the path and the system's reason; for this error the reports do not
  // move to the fallback folder.
  QCOMPARE(messages, QStringList{QStringLiteral("Cannot write ") + inTheWay + QStringLiteral(": Is a directory")});
  QVERIFY(Control("BitBtnDoIt")->isEnabled());
}

// A failed run after a successful one clears the summary lines below the status and disables
// Results, so nothing from the earlier run is left.
void FormMainTest::statusLinesDoNotOutliveAFailure() {
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  ClickDoItAndWait();
  QVERIFY(Control<QLabel>("Label2")->text().startsWith(QStringLiteral("Done, processed 1 patches")));

  Control<QLineEdit>("EditStartPath")->setText(tree.filePath(QStringLiteral("gone")));
  ClickDoItAndWait();
  QCOMPARE(messages.size(), 1);
  QCOMPARE(Control<QLabel>("Label2")->text(), QStringLiteral("Failed: ") + messages.first());
  QVERIFY(Control<QLabel>("Label3")->text().isEmpty());
  QVERIFY(Control<QLabel>("Label4")->text().isEmpty());
  QVERIFY(!Control("BitBtnResults")->isEnabled());
}

void FormMainTest::windowKeepsItsLaidOutSizeAndOpensOnTheScreen() {
  // The minimum is the laid-out size, so asking for less keeps 636 by 386, and the bottom row of
  // buttons stays inside.
  QCOMPARE(form->minimumSize(), QSize(636, 386));
  form->resize(300, 200);
  QCOMPARE(form->size(), QSize(636, 386));
  QVERIFY(Control("BitBtnExit")->geometry().bottom() < form->height());

  // Moved off the screen, it comes back when shown.
  form->hide();
  // Far to the bottom right; showing the window again brings its frame back inside the screen's
  // available area.
  form->move(5000, 5000);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
}

// With every section unticked, Do It asks first, and the sink's answer decides whether the run
// starts.
void FormMainTest::noSectionTickedAsksBeforeTheRun() {
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  WriteFile(tree, QStringLiteral("b.pch"), PatchText(QStringLiteral("2 9 0 0 ")));
  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  for (const char* none : {"BitBtnCommonNone", "BitBtnPolyNone", "BitBtnMonoNone"})
    QTest::mouseClick(Control<QPushButton>(none), Qt::LeftButton);
  QVERIFY(form->Filter().Empty());

  // Declined: nothing runs.
  QTest::mouseClick(Control<QPushButton>("BitBtnDoIt"), Qt::LeftButton);
  QCOMPARE(questions.size(), 1);
  QVERIFY2(questions.first().contains(QStringLiteral("No section is ticked")), qPrintable(questions.first()));
  // Declined: no run starts, so waiting for RunFinished would time out, and no dump is written.
  QVERIFY(!form->Running());
  QVERIFY(!QFile::exists(Report(kDumpFileName)));

  // Confirmed: the run goes as before, every patch a duplicate of the other.
  goAhead = true;
  ClickDoItAndWait();
  QCOMPARE(questions.size(), 2);
  // With no section compared, the two different patches count as duplicates: two groups of three
  // lines, 6 in all.
  QCOMPARE(ReportLines(Report(kOutFileName)).size(), 6);

  // With a section ticked there is nothing to ask.
  QTest::mouseClick(Control<QPushButton>("BitBtnPolyAll"), Qt::LeftButton);
  ClickDoItAndWait();
  // Still two questions, because with a section ticked nothing is asked.
  QCOMPARE(questions.size(), 2);
}

void FormMainTest::enterRunsAndTheFocusComesBackToDoIt() {
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  auto* root = Control<QLineEdit>("EditStartPath");
  root->setText(tree.path());
  auto* doIt = Control<QPushButton>("BitBtnDoIt");
  // Do It is the default button, so Return in the field, on Do It or on a check box runs the
  // search.
  QVERIFY(doIt->isDefault());
  form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));

  for (QWidget* focused : {static_cast<QWidget*>(root), static_cast<QWidget*>(doIt),
                           Control("CheckBoxFast")}) {
    focused->setFocus();
    QSignalSpy finished(form.get(), &TFormMain::RunFinished);
    QTest::keyClick(focused, Qt::Key_Return);
    QVERIFY2(finished.wait(kRunTimeoutMs), qPrintable(focused->objectName()));
    // After each run the focus is on Do It, whichever control had it before.
    QCOMPARE(QApplication::focusWidget(), doIt);
  }
  // Enter on another button presses that one.
  Control("BitBtnResults")->setEnabled(true);
  QSignalSpy requested(form.get(), &TFormMain::ResultsRequested);
  Control("BitBtnResults")->setFocus();
  QTest::keyClick(Control("BitBtnResults"), Qt::Key_Enter);
  // Enter on the focused Results button presses Results, not the default Do It.
  QCOMPARE(requested.count(), 1);
}

// Folders whose listing is refused, as a user without the permission meets
// them.
void FormMainTest::foldersThatCannotBeReadAreReported() {
  QTemporaryDir tree;
  WriteFile(tree, QStringLiteral("a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  WriteFile(tree, QStringLiteral("Locked/b.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  namespace fs = std::filesystem;
  // The tree and the report folder are opened to other users, so the unprivileged run can walk the
  // tree and write the reports.
  fs::permissions(tree.path().toStdString(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(reports->path().toStdString(), fs::perms::all);
  std::string why;
  // Skips the test with the reason when the folder cannot be made unreadable here.
  if (!MakeUnreadable(tree.filePath(QStringLiteral("Locked")).toStdString(), why)) QSKIP(why.c_str());
  // Gives the owner full rights back when the test ends, even on an early return, so that the
  // temporary folder can be removed.
  struct Restore {
    std::string folder;
    ~Restore() { fs::permissions(folder, fs::perms::owner_all); }
  } restore{tree.filePath(QStringLiteral("Locked")).toStdString()};

  Control<QLineEdit>("EditStartPath")->setText(tree.path());
  {
    // Only the run is done as the unprivileged user; the scope ends before the checks.
    AsUnprivilegedUser nobody;
    ClickDoItAndWait();
  }
  QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
  const QString status = Control<QLabel>("Label2")->text();
  QVERIFY2(status.startsWith(QStringLiteral("Done, processed 1 patches in ")), qPrintable(status));
  // The unreadable folder is counted in the summary, not raised as a message.
  QVERIFY2(status.endsWith(QStringLiteral(" ms: no patch has a duplicate. 1 folder could not be read.")), qPrintable(status));
  // Nothing was a duplicate, but the folder is there to see.
  QVERIFY(Control("BitBtnResults")->isEnabled());
  QCOMPARE(form->Search().UnreadableFolders().Count(), 1u);

  // A root that cannot be read is a failure.
  Control<QLineEdit>("EditStartPath")->setText(tree.filePath(QStringLiteral("Locked")));
  {
    AsUnprivilegedUser nobody;
    ClickDoItAndWait();
  }
  const QString message = QStringLiteral("Cannot read the folder ") + tree.filePath(QStringLiteral("Locked")) + '.';
  QCOMPARE(messages, QStringList{message});
  QCOMPARE(Control<QLabel>("Label2")->text(), QStringLiteral("Failed: ") + message);
  QVERIFY(!Control("BitBtnResults")->isEnabled());
}

void FormMainTest::badRootShowsAMessageAndWritesNoReport_data() {
  QTest::addColumn<QString>("root");
  QTest::addColumn<QString>("message");
  // Whether the status line is longer than the window is wide.
  QTest::addColumn<bool>("cut");
  QTest::newRow("empty") << QString()
                         << QStringLiteral("No patch root directory given: type a folder or pick one with Browse.")
                         << false;
  QTest::newRow("missing") << QStringLiteral("/nonexistent/patches")
                           << QStringLiteral(
                                  "The patch root directory \"/nonexistent/patches\" does not exist or is not a folder.")
                           << false;
  // Eight repeats of a 30-character folder name after /nonexistent make a 252-character path,
  // longer than the status line can show.
  const QString deep = QStringLiteral("/nonexistent") + QStringLiteral("/a folder of patches far below").repeated(8);
  QTest::newRow("missing deep below")
      << deep << QStringLiteral("The patch root directory \"%1\" does not exist or is not a folder.").arg(deep) << true;
}

void FormMainTest::badRootShowsAMessageAndWritesNoReport() {
  QFETCH(QString, root);
  QFETCH(QString, message);
  Control<QLineEdit>("EditStartPath")->setText(root);
  ClickDoItAndWait();
  QFETCH(bool, cut);
  QCOMPARE(messages, QStringList{message});
  // No report of any kind is written for a bad root.
  for (std::string_view name : {kDumpFileName, kErrorsFileName, kOutFileName}) QVERIFY(!QFile::exists(Report(name)));
  QVERIFY(Control("BitBtnDoIt")->isEnabled());
  QVERIFY(Control("GroupBoxFilter")->isEnabled());

  // The status line ends where the lines below it end; what does not fit
  // ends in an ellipsis, and the tooltip holds the whole line.
  const auto* status = Control<ElidingLabel>("Label2");
  const QString whole = QStringLiteral("Failed: ") + message;
  QCOMPARE(status->text(), whole);
  QCOMPARE(status->toolTip(), whole);
  QVERIFY(status->geometry().right() <= Control("Label3")->geometry().right());
  if (cut) {
    // Cut text ends in the ellipsis U+2026, and without it the text is the start of the whole
    // line.
    QVERIFY2(status->ShownText().endsWith(QChar(0x2026)), qPrintable(status->ShownText()));
    QVERIFY(whole.startsWith(status->ShownText().chopped(1)));
  } else {
    QCOMPARE(status->ShownText(), whole);
  }
}

// Exit during the held pass sets the abort flag and hides the window at once, while the worker is
// still blocked on the gate. Once released, the worker ends the pass with the aborted line, and
// RunFinished still comes.
void FormMainTest::exitDuringThePassStopsWithTheAbortedLine() {
  QTemporaryDir tree;
  Gate gate;
  QSignalSpy finished(form.get(), &TFormMain::RunFinished);
  StartRunHeldInThePass(tree, 3, gate);

  QTest::mouseClick(Control<QPushButton>("BitBtnExit"), Qt::LeftButton);
  QVERIFY(form->Search().Aborted());
  QVERIFY(!form->isVisible());
  gate.Open();
  QVERIFY(finished.wait(kRunTimeoutMs));

  const QStringList out = ReportLines(Report(kOutFileName));
  QVERIFY(!out.isEmpty());
  QCOMPARE(out.last(), QString::fromLatin1(kAbortedLine.data()));
  // No summary, and the stop is silent.
  QCOMPARE(Control<QLabel>("Label2")->text(), QString::fromLatin1(kComparingStatus.data()));
  QVERIFY(messages.isEmpty());
  // The dump of all three patches was written before the pass began.
  QCOMPARE(ReportLines(Report(kDumpFileName)).size(), 3);
}

// Closing the window any way other than Exit does not abort, and the held run completes with its
// summary.
void FormMainTest::closingOtherwiseLetsTheRunFinish() {
  QTemporaryDir tree;
  Gate gate;
  QSignalSpy finished(form.get(), &TFormMain::RunFinished);
  StartRunHeldInThePass(tree, 2, gate);

  form->close();
  QVERIFY(!form->Search().Aborted());
  gate.Open();
  QVERIFY(finished.wait(kRunTimeoutMs));
  QVERIFY(!ReportLines(Report(kOutFileName)).contains(QString::fromLatin1(kAbortedLine.data())));
  QVERIFY(Control<QLabel>("Label2")->text().startsWith(QStringLiteral("Done, processed 2 patches")));
}

void FormMainTest::browseSetsTheRootToTheChosenFolder() {
  QTemporaryDir tree;
  QDir().mkpath(tree.filePath(QStringLiteral("bank")));
  const QString root = tree.path() + QLatin1Char('/');
  Control<QLineEdit>("EditStartPath")->setText(root);

  // The form's own dialog, driven from a zero timer that runs inside the dialog's modal loop.
  auto* dialog = Control<QFileDialog>("OpenDialog");
  QString shownDirectory, shownName;
  // Moves into "bank" and confirms with the preset name still in place.
  QTimer::singleShot(0, dialog, [&] {
    QTRY_VERIFY(dialog->isVisible());
    shownDirectory = dialog->directory().absolutePath();
    shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    dialog->setDirectory(tree.filePath(QStringLiteral("bank")));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
  });
  QTest::mouseClick(Control<QPushButton>("BitBtnBrowse"), Qt::LeftButton);

  // The dialog opened on the root from the field, without its trailing slash, and with the hint
  // text in the name field.
  QCOMPARE(shownDirectory, tree.path());
  QCOMPARE(shownName, QStringLiteral("Just select a map, no file"));
  // The Qt widget dialog, not the platform's, so its child widgets can be found and driven here.
  QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
  QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("nm patches (*.pch)")});
  // The chosen folder becomes the root, with a trailing slash.
  QCOMPARE(Control<QLineEdit>("EditStartPath")->text(), tree.filePath(QStringLiteral("bank")) + QLatin1Char('/'));
  QCOMPARE(form->StartPath(), tree.filePath(QStringLiteral("bank")) + QLatin1Char('/'));

  // The next time the dialog opens where the last choice was, even after
  // the field has changed.
  Control<QLineEdit>("EditStartPath")->setText(QStringLiteral("/"));
  QTimer::singleShot(0, dialog, [&] {
    QTRY_VERIFY(dialog->isVisible());
    shownDirectory = dialog->directory().absolutePath();
    dialog->reject();
  });
  QTest::mouseClick(Control<QPushButton>("BitBtnBrowse"), Qt::LeftButton);
  QCOMPARE(shownDirectory, tree.filePath(QStringLiteral("bank")));
}

void FormMainTest::browseCancelledLeavesTheRoot() {
  // Cancel keeps the field as it was.
  const QString before = Control<QLineEdit>("EditStartPath")->text();
  auto* dialog = Control<QFileDialog>("OpenDialog");
  QTimer::singleShot(0, dialog, [&] {
    QTRY_VERIFY(dialog->isVisible());
    dialog->reject();
  });
  QTest::mouseClick(Control<QPushButton>("BitBtnBrowse"), Qt::LeftButton);
  QCOMPARE(Control<QLineEdit>("EditStartPath")->text(), before);
}

void FormMainTest::droppedFolderSetsTheRootAndOtherDropsAreRefused() {
  QTemporaryDir tree;
  const QString bank = tree.filePath(QStringLiteral("bank"));
  QDir().mkpath(bank);
  const QString patch = WriteFile(tree, QStringLiteral("bank/a.pch"), PatchText(QStringLiteral("1 3 0 0 ")));
  // A refused drag is still followed by its drop, and the field must stay unchanged through both.
  QVERIFY(form->acceptDrops());
  auto* field = Control<QLineEdit>("EditStartPath");
  const QString before = field->text();

  // A file, several items and a folder not on this machine leave the root.
  QVERIFY(!DragAndDrop({QUrl::fromLocalFile(patch)}));
  QVERIFY(!DragAndDrop({QUrl::fromLocalFile(bank), QUrl::fromLocalFile(tree.path())}));
  QVERIFY(!DragAndDrop({QUrl(QStringLiteral("https://example.org/bank/"))}));
  QCOMPARE(field->text(), before);

  QVERIFY(DragAndDrop({QUrl::fromLocalFile(bank)}));
  // A dropped local folder fills the field with native separators and no trailing slash.
  QCOMPARE(field->text(), QDir::toNativeSeparators(bank));
  QCOMPARE(form->StartPath(), QDir::toNativeSeparators(bank));
}

// While a run is held the window refuses drops, and the root stays the run's tree; once the run
// ends, the same drop is taken.
void FormMainTest::dropDuringARunIsIgnored() {
  QTemporaryDir tree, other;
  Gate gate;
  QSignalSpy finished(form.get(), &TFormMain::RunFinished);
  StartRunHeldInThePass(tree, 3, gate);
  QVERIFY(!DragAndDrop({QUrl::fromLocalFile(other.path())}));
  QCOMPARE(Control<QLineEdit>("EditStartPath")->text(), tree.path());
  gate.Open();
  QVERIFY(finished.wait(kRunTimeoutMs));
  QVERIFY(DragAndDrop({QUrl::fromLocalFile(other.path())}));
  QCOMPARE(form->StartPath(), other.path());
}

// Creates the application and runs the private slots in declaration order, each data-driven test
// once per row.
QTEST_MAIN(FormMainTest)
#include "form_main_test.moc"
