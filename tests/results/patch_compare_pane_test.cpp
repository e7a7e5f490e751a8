// The compare pane on the offscreen platform: the states of the sixteen
// sections for a pair (one path not valid UTF-8), the lines of a differing
// section side by side and unified, the notes and name buttons, a section
// past the limits, files that cannot be compared, the sections without a slot
// that differ, and requests that overtake one another.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "compare/patch_diff.h"
#include "patch_compare_pane.h"
#include "read/section_words.h"
#include "section_diff_model.h"
#include "test_tree.h"

using pchdupes::results::PatchComparePane;
using pchdupes::results::SectionDiffModel;
using pchdupes::testing::PatchText;
using pchdupes::testing::TempDir;

// Each test slot runs on a fresh temp folder and pane made by init; QTest calls init and cleanup
// around every private slot.
class PatchComparePaneTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  // Only the folder is reset here; the pane is replaced by the next init, and the last one lives
  // until the test object goes.
  void cleanup() { dir_.reset(); }

  void showsTheStateOfEverySectionComparedFirst();
  void showsTheLinesOfADifferingSectionBothWays();
  void notesAndNamesAreOneClickAway();
  void aLongPathKeepsItsFileName();
  void sectionPastTheLimitsIsToldBySize();
  void filesThatCannotBeComparedSaySo();
  void sectionsWithoutASlotThatDifferAreListed();
  void aNewerRequestOrClearDropsTheRunningOne();

private:
  // Joins raw bytes, so a name that is not valid UTF-8, such as kOddB, reaches the pane unchanged.
  QByteArray Path(const char* name) const { return QByteArray::fromStdString(dir_->str()) + "/" + name; }
  // Compares and waits for the result.
  void CompareAndWait(const QByteArray& a, const QByteArray& b, pchdupes::TSectionSet sections);
  // Each row of the sections table: "word compared state" ("*" for compared).
  QStringList Rows() const;
  // Each row of the section view: the cells' texts, joined by "|", and
  // their line kinds.
  QStringList ViewRows(bool kinds) const;
  template <class T>
  T* Find(const char* name) const {
    // qFatal ends the whole run at once, so a renamed widget fails loudly instead of being
    // dereferenced as null.
    T* found = pane_->findChild<T*>(name);
    if (found == nullptr) qFatal("no %s", name);
    return found;
  }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<PatchComparePane> pane_;
};

// A: notes, parameters "1 3 4 64 / 2 17 3 100 / 3 5 5 5". B (a name that is
// not UTF-8): no notes, one parameter changed and one added, a long line in
// its mono name dump.
const QByteArray kOddB = "b \xff.pch";

void PatchComparePaneTest::init() {
  dir_ = std::make_unique<TempDir>();
  dir_->Write("a.pch", PatchText("1 3 0 0 \n", "", "1 3 4 64\n2 17 3 100\n3 5 5 5\n", "1 Osc\n", "Warm.\n"));
  // B's parameter dump turns 100 into 90 on its second line and adds a fourth line, and B passes
  // no notes.
  std::string b = PatchText("1 3 0 0 \n", "", "1 3 4 64\n2 17 3 90\n3 5 5 5\n4 1 1 1\n", "1 Osc\n");
  // rfind takes the last name-dump header; 14 is the length of "[NameDump]\n0 \n" (10 + 1 + 2 +
  // 1), which is put back with a 20,000-byte line after it, past the 16,384-byte limit the pane
  // reports.
  b.replace(b.rfind("[NameDump]\n0 \n"), 14, "[NameDump]\n0 \n" + std::string(20000, 'n') + "\n");
  dir_->Write(kOddB.toStdString(), b);
  // A header whose first line begins with Info, which the pane rejects in the cannot-compare test.
  dir_->Write("info.pch", "[Header]\nInfo=converted\n[/Header]\n");
  pane_ = std::make_unique<PatchComparePane>();
  // The 900-pixel width is what the long-path test measures the label against; showing the pane
  // lets isVisible checks on its children succeed.
  pane_->resize(900, 700);
  pane_->show();
}

void PatchComparePaneTest::CompareAndWait(const QByteArray& a, const QByteArray& b, pchdupes::TSectionSet sections) {
  // The spy is attached before Compare so that a quick result is still counted; IsComparing must
  // be true straight after the call, as the result comes later through the signal.
  QSignalSpy compared(pane_.get(), &PatchComparePane::Compared);
  pane_->Compare(a, b, sections);
  QVERIFY(pane_->IsComparing());
  QVERIFY(compared.wait(10000));
  QVERIFY(!pane_->IsComparing());
}

QStringList PatchComparePaneTest::Rows() const {
  // Columns are found by header text, so their order does not matter; any text in Compared becomes
  // "*", giving rows such as "*poly-parameter-dump differs".
  const auto* table = Find<QTableWidget>("TableSections");
  QStringList rows;
  for (int row = 0; row < table->rowCount(); ++row) {
    QString compared, word, state;
    for (int column = 0; column < table->columnCount(); ++column) {
      const QString header = table->horizontalHeaderItem(column)->text();
      const QString text = table->item(row, column)->text();
      if (header == "Section") word = text;
      if (header == "Compared") compared = text.isEmpty() ? "" : "*";
      if (header == "State") state = text;
    }
    rows.append(compared + word + " " + state);
  }
  return rows;
}

QStringList PatchComparePaneTest::ViewRows(bool kinds) const {
  const QAbstractItemModel* model = Find<QTableView>("ViewSection")->model();
  QStringList rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex index = model->index(row, column);
      // Empty cells give empty strings, so a row with only a B side reads "||added|added".
      cells.append(kinds ? index.data(SectionDiffModel::LineKindRole).toString() : index.data().toString());
    }
    rows.append(cells.join('|'));
  }
  return rows;
}

void PatchComparePaneTest::showsTheStateOfEverySectionComparedFirst() {
  // With the default set six sections are compared, and only the poly parameter dump among them
  // differs, so the verdict counts 1 of 6.
  CompareAndWait(Path("a.pch"), Path(kOddB), pchdupes::DefaultSections());
  QCOMPARE(Find<QLabel>("LabelA")->text(), "A  " + QString::fromUtf8(Path("a.pch")));
  // Only the prefix up to "/b " is checked, since the \xff byte after it cannot be decoded as
  // UTF-8.
  QVERIFY(Find<QLabel>("LabelB")->text().startsWith("B  " + QString::fromStdString(dir_->str()) + "/b "));
  QCOMPARE(Find<QLabel>("LabelVerdict")->text(), QString("Not duplicates: 1 of the 6 compared sections differs."));
  // Compared sections come first, starred; the rest follow with their states but do not count in
  // the verdict, so the differing mono name dump leaves it unchanged.
  QCOMPARE(Rows(), QStringList({"*poly-module-dump same", "*poly-cable-dump same", "*poly-parameter-dump differs",
                                "*mono-module-dump same", "*mono-cable-dump same", "*mono-parameter-dump same",
                                "notes only in A", "poly-name-dump same", "mono-name-dump differs", "header same",
                                "current-note-dump in neither", "morph-map-dump in neither",
                                "keyboard-assignment in neither", "control-map-dump in neither",
                                "poly-custom-dump in neither", "mono-custom-dump in neither"}));
  // It opens on the compared section that differs.
  QCOMPARE(pane_->CurrentSlot(), 10);

  // Chosen otherwise, the same pair is a duplicate and opens on the first
  // section that differs at all.
  CompareAndWait(Path("a.pch"), Path(kOddB), pchdupes::TSectionSet(0x4041));  // header, modules, poly names
  // No compared section differs here, so the verdict says Duplicates although the notes and the
  // mono name dump still differ.
  QCOMPARE(Find<QLabel>("LabelVerdict")->text(), QString("Duplicates: the 3 compared sections are the same."));
  // The three compared sections again lead the table, ahead of the notes row.
  QCOMPARE(Rows().mid(0, 4), QStringList({"*header same", "*poly-module-dump same", "*poly-name-dump same",
                                          "notes only in A"}));
  QCOMPARE(pane_->CurrentSlot(), 5);
  // One compared section is one.
  CompareAndWait(Path("a.pch"), Path(kOddB), pchdupes::TSectionSet(0x0001));
  // A count of one takes the singular wording.
  QCOMPARE(Find<QLabel>("LabelVerdict")->text(), QString("Duplicates: the 1 compared section is the same."));
  // A one-section set whose section differs gives the singular negative verdict.
  CompareAndWait(Path("a.pch"), Path(kOddB), pchdupes::TSectionSet(0x0400));
  QCOMPARE(Find<QLabel>("LabelVerdict")->text(), QString("Not duplicates: the 1 compared section differs."));
}

void PatchComparePaneTest::showsTheLinesOfADifferingSectionBothWays() {
  CompareAndWait(Path("a.pch"), Path(kOddB), pchdupes::DefaultSections());
  // A has 4 lines and B 5: the changed third line counts as 1 removed and 1 added, and B's fifth
  // line as a second added.
  QCOMPARE(Find<QLabel>("LabelSection")->text(),
           QString("poly-parameter-dump: differs, 4 lines against 5; 1 removed, 2 added"));
  // Side by side: the changed line opposite its replacement.
  QCOMPARE(ViewRows(false), QStringList({"1|1 |1|1 ", "2|1 3 4 64|2|1 3 4 64", "3|2 17 3 100|3|2 17 3 90",
                                         "4|3 5 5 5|4|3 5 5 5", "||5|4 1 1 1"}));
  // The kinds follow the texts cell by cell; B's extra row has empty A cells.
  QCOMPARE(ViewRows(true), QStringList({"same|same|same|same", "same|same|same|same",
                                        "removed|removed|added|added", "same|same|same|same", "||added|added"}));

  // Index 1 is the unified layout: A number, B number, a marker and the text; a removed line has
  // no B number and an added one no A number, so the changed line splits into two rows.
  Find<QComboBox>("ComboViewMode")->setCurrentIndex(1);
  QCOMPARE(ViewRows(false), QStringList({"1|1| |1 ", "2|2| |1 3 4 64", "3||-|2 17 3 100", "|3|+|2 17 3 90",
                                         "4|4| |3 5 5 5", "|5|+|4 1 1 1"}));
  QCOMPARE(ViewRows(true).at(2), QString("removed|removed|removed|removed"));
  QCOMPARE(ViewRows(true).at(3), QString("added|added|added|added"));
  // A new comparison keeps the chosen layout.
  CompareAndWait(Path("a.pch"), Path(kOddB), pchdupes::DefaultSections());
  // Six rows is the unified count; side by side would give five.
  QCOMPARE(ViewRows(false).size(), 6);
}

// A path longer than the pane is wide gives up its folders from the left:
// the file name stays whole, and the tooltip has it all.
void PatchComparePaneTest::aLongPathKeepsItsFileName() {
  const std::string folder = std::string(100, 'f') + "/" + std::string(100, 'f') + "/" + std::string(100, 'f');
  dir_->Write(folder + "/long.pch", pchdupes::testing::ReadFile(dir_->str() + "/a.pch"));
  CompareAndWait(Path((folder + "/long.pch").c_str()), Path("a.pch"), pchdupes::DefaultSections());
  const QString shown = Find<QLabel>("LabelA")->text();
  QVERIFY2(shown.startsWith(QString::fromUtf8("A  \u2026")) && shown.endsWith("fff/long.pch"), qPrintable(shown));
  QVERIFY(Find<QLabel>("LabelA")->width() <= pane_->width());
  QCOMPARE(Find<QLabel>("LabelA")->toolTip(), QString::fromUtf8(Path((folder + "/long.pch").c_str())));
  QCOMPARE(Find<QLabel>("LabelB")->text(), "B  " + QString::fromUtf8(Path("a.pch")));
}

void PatchComparePaneTest::notesAndNamesAreOneClickAway() {
  CompareAndWait(Path("a.pch"), Path(kOddB), pchdupes::DefaultSections());
  QTest::mouseClick(Find<QPushButton>("ButtonNotes"), Qt::LeftButton);
  QCOMPARE(pane_->CurrentSlot(), 5);
  QCOMPARE(Find<QLabel>("LabelSection")->text(), QString("notes: only in A, 1 line"));
  // Notes exist only in A, so B's cells are empty and the one line counts as removed.
  QCOMPARE(ViewRows(false), QStringList({"1|Warm.||"}));
  QCOMPARE(ViewRows(true), QStringList({"removed|removed||"}));

  // A section that is the same shows its lines, unmarked.
  QTest::mouseClick(Find<QPushButton>("ButtonPolyNames"), Qt::LeftButton);
  QCOMPARE(pane_->CurrentSlot(), 14);
  // poly-name-dump is not among the default compared sections, yet it is the same in both, so
  // every line reads same.
  QCOMPARE(Find<QLabel>("LabelSection")->text(), QString("poly-name-dump: the same in both, 2 lines"));
  QCOMPARE(ViewRows(false), QStringList({"1|1 |1|1 ", "2|1 Osc|2|1 Osc"}));
  QCOMPARE(ViewRows(true).at(1), QString("same|same|same|same"));

  QTest::mouseClick(Find<QPushButton>("ButtonMonoNames"), Qt::LeftButton);
  // The mono names button reaches slot 15 although that section is only told by size.
  QCOMPARE(pane_->CurrentSlot(), 15);
}

void PatchComparePaneTest::sectionPastTheLimitsIsToldBySize() {
  CompareAndWait(Path("a.pch"), Path(kOddB), pchdupes::DefaultSections());
  // ShowSlot picks a section directly, without a button.
  pane_->ShowSlot(15);
  // A's mono name dump has 1 line and B's 2, the second being the 20,000-byte line from init, so
  // no lines are listed and the view stays empty.
  QCOMPARE(Find<QLabel>("LabelSection")->text(),
           QString("mono-name-dump: different, 1 line against 2, first differing at line 2 (not compared line by "
                   "line: a line of more than 16,384 bytes)"));
  QCOMPARE(ViewRows(false), QStringList());
}

void PatchComparePaneTest::filesThatCannotBeComparedSaySo() {
  // gone.pch is never written, so each file fails for its own reason, and both reasons appear in
  // the verdict joined by a newline.
  CompareAndWait(Path("info.pch"), Path("gone.pch"), pchdupes::DefaultSections());
  QCOMPARE(Find<QLabel>("LabelVerdict")->text(),
           "Rejected " + QString::fromUtf8(Path("info.pch")) + ": its header's first line begins with \"Info\"\n" +
               "Cannot read " + QString::fromUtf8(Path("gone.pch")) + ": No such file or directory");
  // No result means no section rows, no lines, no slot (-1) and a disabled notes button.
  QCOMPARE(Find<QTableWidget>("TableSections")->rowCount(), 0);
  QCOMPARE(ViewRows(false), QStringList());
  QVERIFY(!Find<QPushButton>("ButtonNotes")->isEnabled());
  QCOMPARE(pane_->CurrentSlot(), -1);
}

void PatchComparePaneTest::sectionsWithoutASlotThatDifferAreListed() {
  const std::string sound = PatchText("1 3 0 0 \n", "", "1 3 4 64\n");
  // k1 adds a knob map and a section whose name holds a tab; k2 has a knob map with another last
  // value and no such section.
  dir_->Write("k1.pch", sound + "[KnobMapDump]\n1 2 0 3 \n[/KnobMapDump]\n[Odd\tName]\n[/Odd\tName]\n");
  dir_->Write("k2.pch", sound + "[KnobMapDump]\n1 2 0 4 \n[/KnobMapDump]\n");
  auto* unslotted = Find<QLabel>("LabelUnslotted");
  // With the set 0xFFFF the verdict counts 16 compared sections, all the same, because neither
  // extra section has a slot.
  CompareAndWait(Path("k1.pch"), Path("k2.pch"), pchdupes::TSectionSet(0xFFFF));
  QCOMPARE(Find<QLabel>("LabelVerdict")->text(), QString("Duplicates: the 16 compared sections are the same."));
  // One row per slot; the two extra sections get none.
  QCOMPARE(Rows().size(), pchdupes::kSlotCount);
  // The odd name is shown with its tab written as a backslash and t.
  QCOMPARE(unslotted->text(),
           QString("knob map dump: differs (never compared)\n[ODD\\tNAME]: differs (never compared)"));
  QVERIFY(unslotted->isVisible());

  // Nothing to say: the line is gone, also after a comparison that said it.
  CompareAndWait(Path("k1.pch"), Path("k1.pch"), pchdupes::TSectionSet(0xFFFF));
  QCOMPARE(unslotted->text(), QString());
  QVERIFY(!unslotted->isVisible());
  CompareAndWait(Path("k1.pch"), Path("k2.pch"), pchdupes::TSectionSet(0xFFFF));
  // Clear hides the line as well, after a comparison that filled it.
  pane_->Clear();
  QVERIFY(!unslotted->isVisible());
}

void PatchComparePaneTest::aNewerRequestOrClearDropsTheRunningOne() {
  QSignalSpy compared(pane_.get(), &PatchComparePane::Compared);
  // The second call replaces the first before it ends; only one Compared signal arrives, for a
  // against a.
  pane_->Compare(Path("a.pch"), Path(kOddB), pchdupes::DefaultSections());
  pane_->Compare(Path("a.pch"), Path("a.pch"), pchdupes::DefaultSections());
  QVERIFY(compared.wait(10000));
  // The extra 200 ms gives a late signal from the dropped request time to arrive and be counted.
  QTest::qWait(200);
  QCOMPARE(compared.size(), 1);
  QCOMPARE(Find<QLabel>("LabelVerdict")->text(), QString("Duplicates: the 6 compared sections are the same."));
  QCOMPARE(Find<QLabel>("LabelB")->text(), "B  " + QString::fromUtf8(Path("a.pch")));

  pane_->Compare(Path("a.pch"), Path(kOddB), pchdupes::DefaultSections());
  // Clear stops comparing at once; the 500 ms wait shows that no signal follows and the pane stays
  // empty.
  pane_->Clear();
  QVERIFY(!pane_->IsComparing());
  QTest::qWait(500);
  QCOMPARE(compared.size(), 1);
  QCOMPARE(Find<QLabel>("LabelVerdict")->text(), QString());
  QCOMPARE(Find<QTableWidget>("TableSections")->rowCount(), 0);
}

// QTEST_MAIN builds the QApplication the widgets need and runs each private slot.
QTEST_MAIN(PatchComparePaneTest)
#include "patch_compare_pane_test.moc"
