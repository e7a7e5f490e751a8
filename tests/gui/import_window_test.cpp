// "Import a pack ..." in the Qt window, on the offscreen platform: opened
// from the main window by its button and by a dropped archive, then Check,
// the classes shown, the ticks, the comparison, Copy and Undo, over a small
// library and a zip pack. The core's steps are the tests' own (see
// fake_import_steps.h), so that what is checked is what the window shows.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QUrl>
#include <QtTest>

#include <memory>

#include "confirmation.h"
#include "failure_handler.h"
#include "fake_import_steps.h"
#include "form_main.h"
#include "gui_fixtures.h"
#include "import_window.h"
#include "patch_compare_pane.h"
#include "stored_zip.h"

using namespace pchdupes;
using namespace pchdupes::testing;

namespace {

// Upper bound for each wait on WorkEnded or Compared, so a stuck run fails its test instead of
// stalling the suite.
constexpr int kWorkTimeoutMs = 60000;

// toStdString gives UTF-8, as WriteFile writes, so the bytes in the fake triage match the bytes
// stored in the zip.
std::string Bytes(const QString& text) { return text.toStdString(); }

// Builds one triage row; `named` stays empty when no library patch matches, and `bytes` stays
// empty when the row is never compared.
TPackPatch PackPatch(std::string path, PackClass kind, std::string named = "", std::string bytes = "") {
  TPackPatch patch;
  patch.packPath = std::move(path);
  patch.kind = kind;
  patch.named = std::move(named);
  patch.bytes = std::move(bytes);
  return patch;
}

}  // namespace

// init gives every test slot a fresh temporary tree, main window, sinks and fake core, and cleanup
// takes them down, so no test sees another test's files or windows.
class ImportWindowTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TFormMain> form;
  std::unique_ptr<QTemporaryDir> tree;
  // Each question and failure message the window raises is recorded here instead of being shown in
  // a dialog.
  QStringList questions;
  QStringList messages;
  // The answer the question sink returns; init sets it back to true, so every Copy is confirmed.
  bool goAhead = true;
  QString library, pack, one;
  // Holds the canned triage that init fills in; OpenWithTheDroppedPack hands its Steps() to the
  // window, and the test that leaves it out runs the program's own steps.
  FakeCore core;

  template <class T = QWidget>
  T* Control(QWidget* window, const char* name) {
    // findChild searches all descendants by object name; a missing control ends the run, because
    // the callers use the pointer without checking it.
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    if (!control) qFatal("no control %s", name);
    return control;
  }
  // Null until the main window has opened an import window; the static_cast relies on that window
  // being an ImportWindow.
  ImportWindow* Import() { return static_cast<ImportWindow*>(form->ImportWindowShown()); }
  // Sends enter and then drop synchronously at the window's centre and returns whether the enter
  // was accepted, which is the main window's verdict on the URLs; the drop is sent even when the
  // enter was refused.
  bool Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = form->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    return enter.isAccepted();
  }
  // Presses a button of the import window and waits for its work to end.
  void PressAndWait(const char* button) {
    // The spy is created before the click, so a WorkEnded emitted during the click itself is still
    // counted.
    QSignalSpy ended(Import(), &ImportWindow::WorkEnded);
    QTest::mouseClick(Control<QPushButton>(Import(), button), Qt::LeftButton);
    QVERIFY(ended.wait(kWorkTimeoutMs));
  }
  int RowOf(const QString& path) {
    auto* list = Control<QTableWidget>(Import(), "ListImport");
    // Matches the exact text in column 0, the path inside the pack, and returns -1 when no row has
    // it.
    for (int row = 0; row < list->rowCount(); ++row)
      if (list->item(row, 0)->text() == path) return row;
    return -1;
  }
  void OpenWithTheDroppedPack() {
    // Any path ending in ".zip" counts as an archive here, so the Bank.zip pack opens the import
    // when dropped.
    form->SetArchiveTest([](const std::string& path) { return path.ends_with(".zip"); });
    QVERIFY(Drop({QUrl::fromLocalFile(pack)}));
    // QTRY_VERIFY polls while processing events, because the window may open only after the drop
    // has been handled.
    QTRY_VERIFY(Import() != nullptr && Import()->isVisible());
    // Steps and journal folder are set before any Check, so Check runs the fake core and journals
    // stay inside the temporary tree.
    Import()->SetSteps(core.Steps());
    Import()->SetJournalFolder(tree->filePath(QStringLiteral("journals")));
  }

private slots:
  void init() {
    questions.clear();
    messages.clear();
    goAhead = true;
    // Replaces the confirmation dialog; each question is recorded and answered with goAhead.
    SetQuestionSink([this](const QString& question) {
      questions << question;
      return goAhead;
    });
    SetFailureMessageSink([this](const QString& message) { messages << message; });
    tree = std::make_unique<QTemporaryDir>();
    // Native separators, because the tests compare these strings with the text the window's fields
    // show.
    library = QDir::toNativeSeparators(tree->filePath(QStringLiteral("Library")));
    // one.pch and the zip's same.pch share the module text "1 3 0 0 ", while near.pch differs from
    // it in one character.
    one = QDir::toNativeSeparators(WriteFile(*tree, QStringLiteral("Library/one.pch"), PatchText(QStringLiteral("1 3 0 0 "))));
    WriteFile(*tree, QStringLiteral("Library/two.pch"), PatchText(QStringLiteral("1 4 0 0 ")));
    const std::string fresh = Bytes(PatchText(QStringLiteral("1 5 0 0 ")));
    const std::string nearby = Bytes(PatchText(QStringLiteral("1 3 0 1 ")));
    pack = QDir::toNativeSeparators(tree->filePath(QStringLiteral("Bank.zip")));
    // The zip holds three entries; broken.pch exists only in the fake triage, which is why the
    // program's own steps list three rows.
    WriteAt(pack.toStdString(), StoredZip({{"fresh.pch", fresh}, {"near.pch", nearby}, {"same.pch", Bytes(PatchText(QStringLiteral("1 3 0 0 ")))}}));
    TPackPatch same = PackPatch("same.pch", PackClass::Have, one.toStdString());
    // The identical flag makes the row's detail read "identical".
    same.identical = true;
    TPackPatch variant = PackPatch("near.pch", PackClass::Variant, one.toStdString(), nearby);
    // A distance of 1 is shown as "1 line apart".
    variant.distance = 1;
    TPackPatch broken = PackPatch("broken.pch", PackClass::Failed);
    broken.reason = "no patch header";
    core = FakeCore{};
    core.triage.packIsArchive = true;
    // Four rows, one of each class: new, variant, already there and failed.
    core.triage.patches = {PackPatch("fresh.pch", PackClass::New, "", fresh), variant, same, broken};
    form = std::make_unique<TFormMain>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The import button opens on this root field, which the first test checks.
    Control<QLineEdit>(form.get(), "EditStartPath")->setText(library);
  }
  void cleanup() {
    // The form is destroyed first, while the sinks that capture this test are still in place; only
    // then are they cleared.
    form.reset();
    SetQuestionSink(nullptr);
    SetFailureMessageSink(nullptr);
  }

  // The button opens the window on the root field's folder, with no pack
  // yet, so that nothing can be checked; a patch file dropped is refused.
  void theButtonOpensTheImportOnTheRootFolder() {
    form->SetArchiveTest([](const std::string& path) { return path.ends_with(".zip"); });
    // A .pch file fails the archive test, so the drop is refused and no import window opens.
    QVERIFY(!Drop({QUrl::fromLocalFile(one)}));
    QVERIFY(Import() == nullptr);
    QTest::mouseClick(Control<QPushButton>(form.get(), "BitBtnImport"), Qt::LeftButton);
    QVERIFY(Import() != nullptr);
    QVERIFY(Import()->isVisible());
    QCOMPARE(Control<QLineEdit>(Import(), "EditLibrary")->text(), library);
    QCOMPARE(Control<QLineEdit>(Import(), "EditPack")->text(), QString());
    QVERIFY(!Control<QPushButton>(Import(), "ButtonCheck")->isEnabled());
    QVERIFY(!Control<QPushButton>(Import(), "ButtonCopy")->isEnabled());
    // With no pack typed yet, the label shows the defaults.
    QCOMPARE(Control<QLabel>(Import(), "LabelComparing")->text(),
             QStringLiteral("Comparing 6 sections, no variants looked for."));
    // Typing a pack enables Check and names the folder after it.
    QTest::keyClicks(Control<QLineEdit>(Import(), "EditPack"), pack);
    QVERIFY(Control<QPushButton>(Import(), "ButtonCheck")->isEnabled());
    // The folder name is the pack's base name without ".zip".
    QCOMPARE(Control<QLineEdit>(Import(), "EditFolder")->text(), QStringLiteral("Bank"));
  }

  // A dropped archive opens the import with it; Check lists every patch
  // with its class, and only the new and the variant are ticked.
  void checkShowsTheClassesAndTicksWhatTheLibraryLacks() {
    OpenWithTheDroppedPack();
    QCOMPARE(Control<QLineEdit>(Import(), "EditPack")->text(), pack);
    QCOMPARE(Control<QLineEdit>(Import(), "EditFolder")->text(), QStringLiteral("Bank"));
    PressAndWait("ButtonCheck");
    auto* list = Control<QTableWidget>(Import(), "ListImport");
    // The failed patch gets a row as well, so four rows in all.
    QCOMPARE(list->rowCount(), 4);
    struct Row {
      const char* path;
      const char* kind;
      QString names;
      const char* detail;
      int check;  // -1: no box
    };
    const Row rows[] = {
        {"fresh.pch", "new", QString(), "", Qt::Checked},
        {"near.pch", "variant", QStringLiteral("one.pch"), "1 line apart", Qt::Checked},
        {"same.pch", "already there", QStringLiteral("one.pch"), "identical", -1},
        {"broken.pch", "failed", QString(), "no patch header", -1},
    };
    for (const Row& expected : rows) {
      const int row = RowOf(QString::fromLatin1(expected.path));
      QVERIFY2(row >= 0, expected.path);
      QCOMPARE(list->item(row, 1)->text(), QString::fromLatin1(expected.kind));
      QCOMPARE(list->item(row, 2)->text(), expected.names);
      QCOMPARE(list->item(row, 3)->text(), QString::fromLatin1(expected.detail));
      // Only rows with ItemIsUserCheckable have a tick box; the other rows must not offer one.
      const bool box = (list->item(row, 0)->flags() & Qt::ItemIsUserCheckable) != 0;
      QCOMPARE(box, expected.check >= 0);
      if (box) QCOMPARE(static_cast<int>(list->item(row, 0)->checkState()), expected.check);
    }
    QCOMPARE(Control<QLabel>(Import(), "LabelCounts")->text(), QStringLiteral("1 new, 1 variant, 1 already there, 1 failed."));
    // The count on the button is the number of ticked rows: the new one and the variant.
    QCOMPARE(Control<QPushButton>(Import(), "ButtonCopy")->text(), QStringLiteral("Copy 2 into the library"));
    // Unticking the variant leaves one to copy.
    list->item(RowOf(QStringLiteral("near.pch")), 0)->setCheckState(Qt::Unchecked);
    QCOMPARE(Control<QPushButton>(Import(), "ButtonCopy")->text(), QStringLiteral("Copy 1 into the library"));
    // A row that cannot be ticked goes back and the status says why.
    auto* same = list->item(RowOf(QStringLiteral("same.pch")), 0);
    same->setCheckState(Qt::Checked);
    // The window resets a tick set on a row without a box and explains the reset in the status
    // label.
    QCOMPARE(same->checkState(), Qt::Unchecked);
    QCOMPARE(Control<QLabel>(Import(), "LabelImportStatus")->text(),
             QStringLiteral("same.pch cannot be copied: the library has it already."));
  }

  // The selected variant is compared, from the archive's bytes, with the
  // library patch it names.
  void theSelectedRowIsComparedWithTheLibraryPatch() {
    OpenWithTheDroppedPack();
    PressAndWait("ButtonCheck");
    auto* pane = Control<results::PatchComparePane>(Import(), "ImportComparePane");
    // Created before selectRow, so a comparison that ends quickly is still counted.
    QSignalSpy compared(pane, &results::PatchComparePane::Compared);
    Control<QTableWidget>(Import(), "ListImport")->selectRow(RowOf(QStringLiteral("near.pch")));
    QVERIFY(compared.wait(kWorkTimeoutMs));
    const QStringList labels = [&] {
      QStringList texts;
      // Text and tooltips of every label in the pane are gathered, so the verdict is found in
      // either place.
      for (QLabel* label : pane->findChildren<QLabel*>()) texts << label->text() << label->toolTip();
      return texts;
    }();
    QVERIFY2(labels.join('\n').contains(QStringLiteral("Not duplicates")), qPrintable(labels.join('\n')));
  }

  // With the program's own steps: the zip itself is read, classed, copied
  // from and the copies taken away again.
  void theProgramsOwnStepsImportTheZip() {
    // No SetArchiveTest or SetSteps here, so the main window's default archive test and the
    // window's own steps read the real zip.
    QVERIFY(Drop({QUrl::fromLocalFile(pack)}));
    QTRY_VERIFY(Import() != nullptr && Import()->isVisible());
    Import()->SetJournalFolder(tree->filePath(QStringLiteral("journals")));
    PressAndWait("ButtonCheck");
    auto* list = Control<QTableWidget>(Import(), "ListImport");
    // Three rows, because broken.pch is not in the zip; these steps class near.pch as new.
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->item(RowOf(QStringLiteral("fresh.pch")), 1)->text(), QStringLiteral("new"));
    QCOMPARE(list->item(RowOf(QStringLiteral("near.pch")), 1)->text(), QStringLiteral("new"));
    QCOMPARE(list->item(RowOf(QStringLiteral("same.pch")), 1)->text(), QStringLiteral("already there"));
    QCOMPARE(list->item(RowOf(QStringLiteral("same.pch")), 3)->text(), QStringLiteral("identical"));
    PressAndWait("ButtonCopy");
    const QString fresh = library + QDir::separator() + QStringLiteral("Bank") + QDir::separator() + QStringLiteral("fresh.pch");
    QVERIFY(QFile::exists(fresh));
    // same.pch is already in the library, so it is not copied.
    QVERIFY(!QFile::exists(library + QDir::separator() + QStringLiteral("Bank") + QDir::separator() + QStringLiteral("same.pch")));
    PressAndWait("ButtonUndoImport");
    QVERIFY(!QFile::exists(fresh));
    // Undo removes the Bank folder it created, not only the files inside it.
    QVERIFY(!QFileInfo::exists(library + QDir::separator() + QStringLiteral("Bank")));
    // Undo leaves the library's own patches alone.
    QVERIFY(QFile::exists(one));
    QVERIFY(messages.isEmpty());
  }

  // Copy asks once, copies the ticked patches and offers Undo, which takes
  // them away again.
  void copyAsksOnceAndUndoTakesTheCopiesAway() {
    OpenWithTheDroppedPack();
    PressAndWait("ButtonCheck");
    PressAndWait("ButtonCopy");
    // One confirmation covers the whole copy, and goAhead answered it with yes.
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].startsWith(QStringLiteral("Copy 2 patches from ")), qPrintable(questions[0]));
    const QString fresh = library + QDir::separator() + QStringLiteral("Bank") + QDir::separator() + QStringLiteral("fresh.pch");
    QVERIFY(QFile::exists(fresh));
    QVERIFY(Control<QLabel>(Import(), "LabelImportStatus")->text().startsWith(QStringLiteral("Copied 2 patches into ")));
    // After a copy the list is cleared, so Copy stays disabled until the next Check.
    QCOMPARE(Control<QTableWidget>(Import(), "ListImport")->rowCount(), 0);
    QVERIFY(!Control<QPushButton>(Import(), "ButtonCopy")->isEnabled());
    QVERIFY(Control<QPushButton>(Import(), "ButtonUndoImport")->isEnabled());
    PressAndWait("ButtonUndoImport");
    QVERIFY(!QFile::exists(fresh));
    QVERIFY(QFile::exists(one));
    // "2 copies" counts fresh.pch and near.pch, the two rows ticked by default.
    QCOMPARE(Control<QLabel>(Import(), "LabelImportStatus")->text(), QStringLiteral("Undo: took away 2 copies."));
    QVERIFY(!Control<QPushButton>(Import(), "ButtonUndoImport")->isEnabled());
    QVERIFY(messages.isEmpty());
  }
};

QTEST_MAIN(ImportWindowTest)
#include "import_window_test.moc"
