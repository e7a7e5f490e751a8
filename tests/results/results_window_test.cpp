// The results window over real searches of a small tree: what the tree
// shows in both modes (checked against out.txt), the filter, the desktop and
// clipboard actions with paths that are not valid UTF-8, the errors tab, the
// totals and Refresh.
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFont>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>

#include "duplicate_tree_model.h"
#include "eliding_label.h"
#include "base/errors.h"
#include "search/search.h"
#include "patch_compare_pane.h"
#include "report/report.h"
#include "results/results_window.h"
#include "test_tree.h"
#include "unprivileged.h"

using pchdupes::TSearch;
using pchdupes::results::DuplicateTreeModel;
using pchdupes::testing::TempDir;

namespace {

// Where the desktop was asked to go.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  // Every file: URL that the window hands to QDesktopServices, in the order it was asked. Tests
  // check the count and the entries here, because init routes the "file" scheme to this object and
  // no real desktop opens anything.
  QList<QUrl> urls;
public slots:
  // init names this slot as a string in setUrlHandler, so the name must stay "Open". Each request
  // is appended, so a repeated request shows up as a second entry.
  void Open(const QUrl& url) { urls.append(url); }
};

// The bytes a file: URL names.
QByteArray UrlBytes(const QUrl& url) {
  // Reads the path still percent-encoded and decodes it straight to bytes. This keeps a name that
  // is not valid UTF-8 byte for byte, where going through a QString would replace those bytes.
  // toLatin1 loses nothing because a fully encoded path is plain ASCII.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// The second copy of the Lead patch, which makes the Lead group a pair. Every byte-exact check
// (the clipboard URL, the desktop URLs, the replacement-character filter) runs against this name.
const QByteArray kOddLead = "Bank B/Lead \xff\xfe.pch";  // not valid UTF-8

// One member row as Groups reads it back: the raw path bytes from PathBytesRole, the display text
// of three columns, and the tooltip of the name cell.
struct Shown {
  QByteArray bytes;
  QString path;    // the path column
  QString folder;  // the folder column
  QString toolTip;
  QString report;  // the out.txt column
};

}  // namespace

// init builds the bank tree afresh for each test. Run searches it and Window opens a results
// window on that search. cleanup drops the URL handler and the tree, so no test sees another
// test's files, clipboard or desktop requests.
class ResultsWindowTest : public QObject {
  Q_OBJECT

private slots:
  // Test mode points QStandardPaths at test locations, so the results-window.ini that the splitter
  // test removes and the window writes is not the user's own.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init();
  void cleanup();

  void showsTheGroupsOutTxtDescribes_data();
  void showsTheGroupsOutTxtDescribes();
  void filterShowsWholeGroupsWithTheMatchesMarked_data();
  void filterShowsWholeGroupsWithTheMatchesMarked();
  void filterKeepsExpandAllAndTheCurrentMember();
  void escapeClosesAndTheWindowFitsTheScreen();
  void showsTheFoldersThatCouldNotBeRead();
  void copyPathPutsTheExactPathOnTheClipboard();
  void openAndShowInFolderGoThroughTheDesktop();
  void vanishedFileIsReportedNotOpened();
  void listsFailedFilesTotalsAndReportFolder();
  void refreshTakesTheNextRunAndEmptiesTheFilter();
  void stoppedRunSaysSo();
  void namesThatCouldReorderOrBreakTheTextAreShownEscaped();
  void theListHasMostOfTheRoomAndTheSplitterIsRemembered();
  void aStatusLineMovesNothing();

private:
  // Kept as bytes so names that are not valid UTF-8 stay exact; e.g. Bank("Bank A/Pad.pch") gives
  // "<temp dir>/bank/Bank A/Pad.pch".
  QByteArray Bank(const QByteArray& relative) const { return QByteArray::fromStdString(dir_->str()) + "/bank/" + relative; }
  // Where each run writes out.txt and the other reports; init creates it before any search runs.
  QByteArray ReportFolder() const { return QByteArray::fromStdString(dir_->str()) + "/reports"; }
  // fast is passed straight to CompareAll and picks the comparison mode whose out.txt layout the
  // tests check.
  std::unique_ptr<TSearch> Run(bool fast) const;
  // Shows the window and waits until it is exposed; if exposure times out it only warns, and the
  // caller's checks go on.
  std::unique_ptr<ResultsWindow> Window(const TSearch& search) const;

  // Found by object name, so renaming the view makes this return nullptr and every helper built on
  // it would crash.
  static QTreeView* Tree(ResultsWindow& window) { return window.findChild<QTreeView*>("TreeGroups"); }
  // A snapshot of the tree in view order: one list per top-level group row, one Shown per child
  // member row.
  static QList<QList<Shown>> Groups(ResultsWindow& window);
  // Returns an invalid index when no member has these bytes, as for a single patch or a row the
  // filter hides.
  static QModelIndex FindMember(ResultsWindow& window, const QByteArray& bytes);
  // Fails the test, naming the missing path, when the member is not in the tree; otherwise it
  // makes that member the current row.
  static void Select(ResultsWindow& window, const QByteArray& bytes);
  // Checks that the button exists and is enabled before clicking, so a disabled button fails the
  // test instead of silently doing nothing.
  static void Click(ResultsWindow& window, const char* button);
  static QString Text(ResultsWindow& window, const char* label) {
    return window.findChild<QLabel*>(label)->text();
  }

  // Recreated in init; cleanup resets it, which deletes the whole tree.
  std::unique_ptr<TempDir> dir_;
  // A member, so it outlives each window that sends it URLs.
  UrlRecorder desktop_;
};

// Two groups (Lead x2, Pad x3), two singles and a file the reader rejects.
// The list order puts the Lead group first.
void ResultsWindowTest::init() {
  using pchdupes::testing::PatchText;
  // A fresh temporary tree for each test, so removals and writes in one test never reach the next.
  dir_ = std::make_unique<TempDir>();
  // Two files with the same text form a group. Pad and Lead get different arguments, so they never
  // fall into one group.
  const std::string pad = PatchText("1 2 3\n", "", "1 1 1 64\n");
  const std::string lead = PatchText("1 5 3\n", "", "1 1 1 90\n");
  dir_->Write("bank/Bank A/Lead.pch", lead);
  // The same text as Bank A/Lead.pch under the odd name, so the Lead group has two members.
  dir_->Write("bank/" + kOddLead.toStdString(), lead);
  dir_->Write("bank/Bank A/Pad.pch", pad);
  dir_->Write("bank/Bank B/Pad.pch", pad);
  dir_->Write("bank/Bank C/Pad.pch", pad);
  // Bass and Kick each have text of their own, so they stay single patches and the tree never
  // shows them.
  dir_->Write("bank/Bank A/Bass.pch", PatchText("1 7 3\n", "", "1 1 1 10\n"));
  dir_->Write("bank/Bank C/Kick.pch", PatchText("1 9 3\n", "", "1 1 1 20\n"));
  // A header whose first line begins with "Info": the reader rejects it. That gives the one
  // "Failed to load" in the totals and the one entry in the errors list.
  dir_->Write("bank/Bank B/Imported.pch", "[Header]\nInfo=1\nVersion=3.0\n[/Header]\n");
  // The search writes its reports here, so the folder must exist before the first run.
  std::filesystem::create_directory(ReportFolder().toStdString());
  // From here on, Open, Show in folder, the report folder and double-clicks land in desktop_.urls
  // instead of launching anything.
  QDesktopServices::setUrlHandler("file", &desktop_, "Open");
  // Cleared so that a URL or clipboard text left from an earlier test cannot satisfy a check.
  desktop_.urls.clear();
  QGuiApplication::clipboard()->clear();
}

void ResultsWindowTest::cleanup() {
  // Dropped before the tree goes, so no later request reaches the recorder.
  QDesktopServices::unsetUrlHandler("file");
  dir_.reset();
}

std::unique_ptr<TSearch> ResultsWindowTest::Run(bool fast) const {
  auto search = std::make_unique<TSearch>();
  search->SetFilter(pchdupes::TSectionSet(0xFFFF));
  // Set before CompareAll, which writes out.txt into this folder; showsTheGroupsOutTxtDescribes
  // reads that file back.
  search->SetReportFolder(ReportFolder().toStdString());
  search->FindPatches(dir_->str() + "/bank", true);
  // Must follow FindPatches. The refresh test shows that patches found after the comparison leave
  // the window with no groups.
  search->CompareAll(fast);
  return search;
}

std::unique_ptr<ResultsWindow> ResultsWindowTest::Window(const TSearch& search) const {
  // The window is given the decoded folder name to show, while the search was given the raw bytes.
  auto window = std::make_unique<ResultsWindow>(search, QFile::decodeName(ReportFolder()));
  window->show();
  // Waiting for exposure lets geometry, focus and mouse positions be real before the test uses
  // them.
  if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the results window was not exposed");
  return window;
}

QList<QList<Shown>> ResultsWindowTest::Groups(ResultsWindow& window) {
  const QAbstractItemModel* model = Tree(window)->model();
  QList<QList<Shown>> groups;
  // Top-level rows are groups and their children are members; the folder and out.txt columns are
  // read from the same row through the column constants.
  for (int g = 0; g < model->rowCount(); ++g) {
    const QModelIndex group = model->index(g, 0);
    QList<Shown> members;
    for (int m = 0; m < model->rowCount(group); ++m)
      members.append({model->index(m, 0, group).data(DuplicateTreeModel::PathBytesRole).toByteArray(),
                      model->index(m, 0, group).data().toString(),
                      model->index(m, DuplicateTreeModel::FolderColumn, group).data().toString(),
                      model->index(m, 0, group).data(Qt::ToolTipRole).toString(),
                      model->index(m, DuplicateTreeModel::ReportColumn, group).data().toString()});
    // A group with no children would still be appended as an empty list, which the size checks
    // would catch.
    groups.append(members);
  }
  return groups;
}

QModelIndex ResultsWindowTest::FindMember(ResultsWindow& window, const QByteArray& bytes) {
  const QAbstractItemModel* model = Tree(window)->model();
  for (int g = 0; g < model->rowCount(); ++g)
    for (int m = 0; m < model->rowCount(model->index(g, 0)); ++m) {
      // Matches on PathBytesRole, not on display text, so escaped or undecodable names are still
      // found exactly.
      const QModelIndex member = model->index(m, 0, model->index(g, 0));
      if (member.data(DuplicateTreeModel::PathBytesRole).toByteArray() == bytes) return member;
    }
  return {};
}

void ResultsWindowTest::Select(ResultsWindow& window, const QByteArray& bytes) {
  const QModelIndex member = FindMember(window, bytes);
  // The path bytes are the failure message, so a failure names the member that is missing.
  QVERIFY2(member.isValid(), bytes.constData());
  Tree(window)->setCurrentIndex(member);
}

void ResultsWindowTest::Click(ResultsWindow& window, const char* button) {
  QPushButton* found = window.findChild<QPushButton*>(button);
  QVERIFY2(found != nullptr, button);
  // A disabled button means the window thinks nothing suitable is selected, which is itself a
  // failure worth reporting.
  QVERIFY2(found->isEnabled(), button);
  QTest::mouseClick(found, Qt::LeftButton);
}

void ResultsWindowTest::showsTheGroupsOutTxtDescribes_data() {
  // Both rows run the same body; only what out.txt and the out.txt column say depends on the mode.
  QTest::addColumn<bool>("fast");
  QTest::newRow("normal") << false;
  QTest::newRow("fast") << true;
}

// The tree holds the same classes in both modes; the out.txt column says
// what out.txt writes for each member, and out.txt names nothing else.
void ResultsWindowTest::showsTheGroupsOutTxtDescribes() {
  QFETCH(bool, fast);
  const auto search = Run(fast);
  const auto window = Window(*search);

  // The expected groups in list order, with the Lead group first as init describes, and each
  // member in its listed position.
  const QList<QList<QByteArray>> expected = {{Bank("Bank A/Lead.pch"), Bank(kOddLead)},
                                             {Bank("Bank A/Pad.pch"), Bank("Bank B/Pad.pch"), Bank("Bank C/Pad.pch")}};
  const QList<QList<Shown>> groups = Groups(*window);
  QCOMPARE(groups.size(), expected.size());

  // out.txt: an empty line, the patch, then its listed duplicates indented.
  QMap<QByteArray, QList<QByteArray>> listed;
  QByteArray head;
  for (const std::string& line :
       pchdupes::testing::ReadLines(pchdupes::ReportPath(ReportFolder().toStdString(), pchdupes::kOutFileName))) {
    const QByteArray bytes = QByteArray::fromStdString(line);
    if (bytes.isEmpty()) continue;
    if (bytes.startsWith(pchdupes::kDuplicateIndent.data()))
      listed[head].append(bytes.mid(static_cast<qsizetype>(pchdupes::kDuplicateIndent.size())));
    else
      listed[head = bytes];
  }

  const QAbstractItemModel* model = Tree(*window)->model();
  qsizetype heads = 0;
  for (qsizetype g = 0; g < expected.size(); ++g) {
    const QList<QByteArray>& members = expected[g];
    // The caption is the member count and the first member's name, e.g. "3 patches: Pad.pch" for
    // the Pad group.
    QCOMPARE(model->index(static_cast<int>(g), 0).data().toString(),
             QString("%1 patches: %2")
                 .arg(members.size())
                 .arg(QFile::decodeName(members[0].mid(members[0].lastIndexOf('/') + 1))));
    // The group row's folder column shows the first member's folder.
    QCOMPARE(model->index(static_cast<int>(g), DuplicateTreeModel::FolderColumn).data().toString(),
             QFile::decodeName(members[0].left(members[0].lastIndexOf('/'))));
    QCOMPARE(groups[g].size(), members.size());
    for (qsizetype m = 0; m < members.size(); ++m) {
      const Shown& shown = groups[g][m];
      QCOMPARE(shown.bytes, members[m]);
      // The name whole in its column, the folder in the next, the path in
      // the tooltip.
      QCOMPARE(shown.path, QFile::decodeName(members[m].mid(members[m].lastIndexOf('/') + 1)));
      QCOMPARE(shown.folder, QFile::decodeName(members[m].left(members[m].lastIndexOf('/'))));
      QCOMPARE(shown.toolTip, QFile::decodeName(members[m]));
      QList<QByteArray> inReport;
      // In normal mode every member heads its own entry listing all the others: "listed with 1
      // other" for the pair, "listed with 2 others" for the three Pads.
      if (!fast) {
        inReport = members;
        inReport.removeAt(m);
        QCOMPARE(shown.report, QString("listed with %1 other%2").arg(members.size() - 1).arg(members.size() > 2 ? "s" : ""));
      } else if (m + 1 < members.size()) {
        inReport = {members[m + 1]};
        QCOMPARE(shown.report, "next: " + QFile::decodeName(members[m + 1]));
      } else {
        QCOMPARE(shown.report, QString("last of its chain"));
      }
      QCOMPARE(listed.value(members[m]), inReport);
      // Counts the expected members that head an entry. Equality with listed.size() below shows
      // out.txt heads no patch outside the expected groups.
      heads += listed.contains(members[m]) ? 1 : 0;
    }
  }
  QCOMPARE(heads, listed.size());
  // The mode label states which comparison produced the result.
  QVERIFY(Text(*window, "LabelMode").startsWith(fast ? "Fast comparison" : "Normal comparison"));
}

void ResultsWindowTest::filterShowsWholeGroupsWithTheMatchesMarked_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QList<QList<QByteArray>>>("shown");
  QTest::addColumn<QList<QByteArray>>("marked");
  QTest::addColumn<QString>("count");
  const QList<QByteArray> lead = {"Bank A/Lead.pch", kOddLead};
  const QList<QByteArray> pads = {"Bank A/Pad.pch", "Bank B/Pad.pch", "Bank C/Pad.pch"};
  // An empty filter shows everything, marks nothing, and leaves the count label empty.
  QTest::newRow("empty shows all, nothing marked") << "" << QList<QList<QByteArray>>{lead, pads}
                                                   << QList<QByteArray>{} << "";
  // Both groups stay because each has a Bank B member; only those two members are marked.
  QTest::newRow("letter case ignored") << "bank b" << QList<QList<QByteArray>>{lead, pads}
                                       << QList<QByteArray>{kOddLead, "Bank B/Pad.pch"} << "2 of 2 groups";
  QTest::newRow("every member") << "PAD.pch" << QList<QList<QByteArray>>{pads} << pads << "1 of 2 groups";
  QTest::newRow("one member brings its group") << "Bank C" << QList<QList<QByteArray>>{pads}
                                               << QList<QByteArray>{"Bank C/Pad.pch"} << "1 of 2 groups";
  // Kick matches a path but is a single patch, so it never appears and the count label reports no
  // match.
  QTest::newRow("single patches are never shown") << "Kick" << QList<QList<QByteArray>>{} << QList<QByteArray>{}
                                                  << "No path contains this text";
  // The text matches only a group caption, and captions are not searched.
  QTest::newRow("a group's caption is not a path") << "2 patches" << QList<QList<QByteArray>>{}
                                                   << QList<QByteArray>{} << "No path contains this text";
  // A trailing line feed cannot match, since no single path holds one. Matching never runs across
  // two paths even though "Lead.pch" ends one.
  QTest::newRow("no match across two paths") << "lead.pch\n" << QList<QList<QByteArray>>{} << QList<QByteArray>{}
                                             << "No path contains this text";
  // Only the odd name shows a U+FFFD when decoded, so only the Lead group shows, with that member
  // marked.
  QTest::newRow("replacement character") << QString(QChar::ReplacementCharacter) << QList<QList<QByteArray>>{lead}
                                         << QList<QByteArray>{kOddLead} << "1 of 2 groups";
  // The Kelvin sign U+212A stands where "K" would be. The row expects no match, so that sign does
  // not count as the letter, though letter case is otherwise ignored.
  QTest::newRow("folded like the paths") << QString::fromUtf8("B\u212ank A/LEAD") << QList<QList<QByteArray>>{}
                                         << QList<QByteArray>{} << "No path contains this text";
}

void ResultsWindowTest::filterShowsWholeGroupsWithTheMatchesMarked() {
  QFETCH(QString, text);
  QFETCH(QList<QList<QByteArray>>, shown);
  QFETCH(QList<QByteArray>, marked);
  QFETCH(QString, count);
  const auto search = Run(false);
  const auto window = Window(*search);

  // The checks follow without waiting, so the tree is refiltered as soon as the text is set.
  window->findChild<QLineEdit*>("EditFilter")->setText(text);
  QList<QList<QByteArray>> got;
  QList<QByteArray> gotMarked;
  const QAbstractItemModel* model = Tree(*window)->model();
  for (int g = 0; g < model->rowCount(); ++g) {
    QList<QByteArray> members;
    for (int m = 0; m < model->rowCount(model->index(g, 0)); ++m) {
      const QModelIndex member = model->index(m, 0, model->index(g, 0));
      members.append(member.data(DuplicateTreeModel::PathBytesRole).toByteArray());
      // Marked members are bold and unmarked ones are not, checked on every shown member.
      if (member.data(DuplicateTreeModel::MatchesPathFilterRole).toBool()) {
        gotMarked.append(members.last());
        QVERIFY(member.data(Qt::FontRole).value<QFont>().bold());
      } else {
        QVERIFY(!member.data(Qt::FontRole).value<QFont>().bold());
      }
    }
    got.append(members);
  }
  // The data rows hold names relative to the bank; they become absolute here before comparing.
  for (QList<QByteArray>& group : shown)
    for (QByteArray& member : group) member = Bank(member);
  for (QByteArray& member : marked) member = Bank(member);
  QCOMPARE(got, shown);
  QCOMPARE(gotMarked, marked);
  QCOMPARE(Text(*window, "LabelShown"), count);
  // The shown members are open, ready to act on.
  QTreeView* tree = Tree(*window);
  // Each group left on show is expanded, so its members can be selected at once.
  for (int g = 0; g < tree->model()->rowCount(); ++g) QVERIFY(tree->isExpanded(tree->model()->index(g, 0)));

  // Clearing the filter brings both groups back.
  window->findChild<QLineEdit*>("EditFilter")->clear();
  QCOMPARE(Groups(*window).size(), 2);
}

// "Expand all" holds through the filter's steps, and so does the member the
// user is on while it stays on show.
void ResultsWindowTest::filterKeepsExpandAllAndTheCurrentMember() {
  const auto search = Run(false);
  const auto window = Window(*search);
  QTreeView* tree = Tree(*window);
  // Collapsing first proves that the expanded state checked below comes from the Expand all
  // button.
  Click(*window, "ButtonCollapseAll");
  QVERIFY(!tree->isExpanded(tree->model()->index(0, 0)));
  Click(*window, "ButtonExpandAll");
  Select(*window, Bank("Bank B/Pad.pch"));
  // keyClicks types one letter at a time, so the filter is applied at each step from "b" to
  // "bank".
  QTest::keyClicks(window->findChild<QLineEdit*>("EditFilter"), "bank");
  for (int g = 0; g < tree->model()->rowCount(); ++g) QVERIFY(tree->isExpanded(tree->model()->index(g, 0)));
  QCOMPARE(tree->currentIndex().data(DuplicateTreeModel::PathBytesRole).toByteArray(), Bank("Bank B/Pad.pch"));
  // Copy path being enabled confirms the current row is still a member and not a group.
  QVERIFY(window->findChild<QPushButton*>("ButtonCopyPath")->isEnabled());
}

void ResultsWindowTest::copyPathPutsTheExactPathOnTheClipboard() {
  const auto search = Run(false);
  const auto window = Window(*search);
  QClipboard* clipboard = QGuiApplication::clipboard();

  // A group row is not a path.
  Tree(*window)->setCurrentIndex(Tree(*window)->model()->index(0, 0));
  QVERIFY(!window->findChild<QPushButton*>("ButtonCopyPath")->isEnabled());

  Select(*window, Bank(kOddLead));
  Click(*window, "ButtonCopyPath");
  // The text is the decoded path, while the URL in the MIME data carries the exact bytes.
  QCOMPARE(clipboard->text(), QFile::decodeName(Bank(kOddLead)));
  QCOMPARE(clipboard->mimeData()->urls().size(), 1);
  QCOMPARE(UrlBytes(clipboard->mimeData()->urls().first()), Bank(kOddLead));

  // The same from the keyboard and from the context menu's action.
  Select(*window, Bank("Bank B/Pad.pch"));
  // The standard Copy shortcut pressed on the tree does the same as the button.
  QTest::keySequence(Tree(*window), QKeySequence::Copy);
  QCOMPARE(clipboard->text(), QFile::decodeName(Bank("Bank B/Pad.pch")));
  Select(*window, Bank("Bank C/Pad.pch"));
  QAction* copy = window->findChild<QAction*>("ActionCopyPath");
  // The action sits on the tree's own actions, which is where the context menu takes it from.
  QVERIFY(Tree(*window)->actions().contains(copy));
  copy->trigger();
  QCOMPARE(clipboard->text(), QFile::decodeName(Bank("Bank C/Pad.pch")));
  QVERIFY(Text(*window, "LabelStatus").startsWith("Copied"));
}

void ResultsWindowTest::openAndShowInFolderGoThroughTheDesktop() {
  const auto search = Run(false);
  const auto window = Window(*search);
  QTreeView* tree = Tree(*window);

  const QModelIndex pad = FindMember(*window, Bank("Bank B/Pad.pch"));
  tree->scrollTo(pad);
  // A double-click follows a click: the view acts only on the row pressed.
  const QPoint centre = tree->visualRect(pad).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
  QCOMPARE(desktop_.urls, QList<QUrl>{QUrl::fromLocalFile(QFile::decodeName(Bank("Bank B/Pad.pch")))});

  Select(*window, Bank(kOddLead));
  Click(*window, "ButtonOpen");
  Click(*window, "ButtonShowInFolder");
  Click(*window, "ButtonOpenReportFolder");
  // Four requests: the double-click, Open, Show in folder and the report folder, in that order.
  QCOMPARE(desktop_.urls.size(), 4);
  QCOMPARE(UrlBytes(desktop_.urls[1]), Bank(kOddLead));
  // Show in folder asks for the member's containing folder, not for the file itself.
  QCOMPARE(UrlBytes(desktop_.urls[2]), Bank("Bank B"));
  QCOMPARE(UrlBytes(desktop_.urls[3]), ReportFolder());
  for (const QUrl& url : desktop_.urls) QVERIFY(url.isLocalFile());
  QVERIFY(Text(*window, "LabelStatus").startsWith("Opened the report folder"));
}

void ResultsWindowTest::vanishedFileIsReportedNotOpened() {
  const auto search = Run(false);
  const auto window = Window(*search);
  // Removed after the run, so the window still lists the file.
  std::filesystem::remove((dir_->str() + "/bank/Bank C/Pad.pch"));

  Select(*window, Bank("Bank C/Pad.pch"));
  Click(*window, "ButtonOpen");
  // Open checks that the file exists and reports it missing without asking the desktop.
  QVERIFY(desktop_.urls.isEmpty());
  QCOMPARE(Text(*window, "LabelStatus"),
           QFile::decodeName(Bank("Bank C/Pad.pch")) + " is no longer there: it was moved or deleted after the run.");
  // Its folder is still there.
  Click(*window, "ButtonShowInFolder");
  // Show in folder still works because the folder remains.
  QCOMPARE(desktop_.urls.size(), 1);
}

void ResultsWindowTest::listsFailedFilesTotalsAndReportFolder() {
  const auto search = Run(true);
  const auto window = Window(*search);

  QListView* errors = window->findChild<QListView*>("ListErrors");
  // The rejected header file is the only load failure in this tree.
  QCOMPARE(errors->model()->rowCount(), 1);
  // The file and why it failed, as the search found it.
  QCOMPARE(errors->model()->index(0, 0).data().toString(),
           QFile::decodeName(Bank("Bank B/Imported.pch")) +
               QString::fromUtf8("  \u2014  Rejected: its header's first line begins with \"Info\""));
  QCOMPARE(errors->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
           "Rejected " + QFile::decodeName(Bank("Bank B/Imported.pch")) +
               ": its header's first line begins with \"Info\"");
  auto* tabs = window->findChild<QTabWidget*>("TabsResults");
  const int errorsTab = tabs->indexOf(window->findChild<QWidget*>("TabErrors"));
  // The first tab's title counts the groups, and the errors tab counts its entries.
  QCOMPARE(tabs->tabText(0), QString("Duplicates (2)"));
  QCOMPARE(tabs->tabText(errorsTab), QString("Errors (1)"));

  errors->setCurrentIndex(errors->model()->index(0, 0));
  // The error list has its own copy and show-in-folder buttons, which act on the selected failed
  // file.
  Click(*window, "ButtonErrorCopyPath");
  QCOMPARE(QGuiApplication::clipboard()->text(), QFile::decodeName(Bank("Bank B/Imported.pch")));
  Click(*window, "ButtonErrorShowInFolder");
  QCOMPARE(desktop_.urls.size(), 1);
  QCOMPARE(UrlBytes(desktop_.urls[0]), Bank("Bank B"));

  QCOMPARE(Text(*window, "LabelTotals"),
           QString("Patches: 7    Duplicate groups: 2    Patches with a duplicate: 5    Failed to load: 1"));
  QCOMPARE(Text(*window, "LabelReportFolder"),
           "Reports (out.txt, dump.txt, errors.txt) are in: " + QFile::decodeName(ReportFolder()));
  // Groups to show: the first tab stays on show, and no folder list.
  QCOMPARE(tabs->currentIndex(), 0);
  // With groups to show and no unreadable folders, the folder list stays hidden.
  QVERIFY(!window->findChild<QListView*>("ListUnreadableFolders")->isVisible());
}

// The window shows the result it last took: a run under way leaves it as it
// was, Refresh takes the new one with the filter emptied (text left from the
// last result would hide parts of the new one), and a list changed after its
// comparison shows no stale groups.
void ResultsWindowTest::refreshTakesTheNextRunAndEmptiesTheFilter() {
  // A search not yet run: the window opens on an empty result and says no duplicates were found.
  TSearch search;
  search.SetFilter(pchdupes::TSectionSet(0xFFFF));
  search.SetReportFolder(ReportFolder().toStdString());
  const auto window = Window(search);
  QCOMPARE(Groups(*window).size(), 0);
  QVERIFY(Text(*window, "LabelMode").endsWith("No duplicates were found."));

  QTest::keyClicks(window->findChild<QLineEdit*>("EditFilter"), "pad");
  // Searching and comparing again leaves the window as it is until Refresh is called.
  search.FindPatches(dir_->str() + "/bank", true);
  search.CompareAll(false);
  window->Refresh();
  // Refresh empties the filter and its count label along with taking the new result.
  QCOMPARE(window->findChild<QLineEdit*>("EditFilter")->text(), QString());
  QCOMPARE(Text(*window, "LabelShown"), QString());
  QCOMPARE(Groups(*window).size(), 2);
  QTest::keyClicks(window->findChild<QLineEdit*>("EditFilter"), "pad");
  QCOMPARE(Groups(*window).size(), 1);
  QCOMPARE(Groups(*window)[0].size(), 3);
  QVERIFY(Text(*window, "LabelMode").startsWith("Normal comparison"));
  QVERIFY(Text(*window, "LabelTotals").startsWith("Patches: 7 "));

  // A new fast run with a patch fewer: the window keeps the old result
  // until it is refreshed.
  std::filesystem::remove(dir_->str() + "/bank/Bank C/Pad.pch");
  // With one Pad gone the new list holds six patches, but until Refresh the window still shows
  // three Pads.
  search.Clear();
  search.FindPatches(dir_->str() + "/bank", true);
  QCOMPARE(Groups(*window)[0].size(), 3);
  search.CompareAll(true);
  window->Refresh();
  QCOMPARE(Groups(*window).size(), 2);
  // The Pad group now has the two members left.
  QCOMPARE(Groups(*window)[1].size(), 2);
  QVERIFY(Text(*window, "LabelMode").startsWith("Fast comparison"));
  QCOMPARE(window->findChild<QLineEdit*>("EditFilter")->text(), QString());

  // Patches added after the comparison: their positions no longer match.
  dir_->Write("more/Other.pch", pchdupes::testing::PatchText("1 1 1\n", "", "1 1 1 1\n"));
  // Finding more patches after CompareAll changes the list, so Refresh shows no groups and the
  // mode label says the list has changed.
  search.FindPatches(dir_->str() + "/more", true);
  window->Refresh();
  QCOMPARE(Groups(*window).size(), 0);
  QVERIFY(Text(*window, "LabelMode").startsWith("The patch list has changed"));
}

void ResultsWindowTest::escapeClosesAndTheWindowFitsTheScreen() {
  const auto search = Run(false);
  const auto window = Window(*search);
  // The offscreen screen is smaller than the window's starting size.
  const QRect area = window->screen()->availableGeometry();
  // The failure message gives the window's position and size against the available area.
  QVERIFY2(area.contains(window->frameGeometry()), qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                                                  .arg(window->x())
                                                                  .arg(window->y())
                                                                  .arg(window->width())
                                                                  .arg(window->height())
                                                                  .arg(area.width())
                                                                  .arg(area.height())));
  QVERIFY(window->findChild<QPushButton*>("ButtonClose")->isVisible());

  // The window must be active before the key press can reach its focused field.
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window.get()));
  // From the filter field as well, where the focus usually is.
  window->findChild<QLineEdit*>("EditFilter")->setFocus();
  // Escape pressed in the filter field closes the window, so the field does not keep the key for
  // itself.
  QTest::keyClick(window->findChild<QLineEdit*>("EditFilter"), Qt::Key_Escape);
  QVERIFY(!window->isVisible());
}

// A folder whose listing was refused, met as a user without the permission.
void ResultsWindowTest::showsTheFoldersThatCouldNotBeRead() {
  // What remains is Bank B (odd Lead, Pad, Imported) plus Locked/Pad. The only possible pair needs
  // the locked copy, so no group forms.
  std::filesystem::remove_all(dir_->str() + "/bank/Bank A");
  std::filesystem::remove_all(dir_->str() + "/bank/Bank C");
  dir_->Write("bank/Locked/Pad.pch", pchdupes::testing::PatchText("1 2 3\n", "", "1 1 1 64\n"));
  // The unprivileged run still has to write its reports here.
  std::filesystem::permissions(ReportFolder().toStdString(), std::filesystem::perms::all);
  std::string why;
  // Skips rather than fails where the folder cannot be made unreadable.
  if (!pchdupes::testing::MakeUnreadable(dir_->str() + "/bank/Locked", why)) QSKIP(why.c_str());
  std::unique_ptr<TSearch> search;
  {
    // Only the run happens as that user; leaving the scope ends it before the permissions are
    // restored.
    pchdupes::testing::AsUnprivilegedUser nobody;
    search = Run(false);
  }
  // Reopened so that cleanup can delete the tree.
  std::filesystem::permissions(dir_->str() + "/bank/Locked", std::filesystem::perms::owner_all);
  const auto window = Window(*search);

  // No duplicates, so the errors tab is the one on show.
  auto* tabs = window->findChild<QTabWidget*>("TabsResults");
  QCOMPARE(tabs->currentWidget()->objectName(), QString("TabErrors"));
  // Two errors: the rejected header file and the unreadable folder.
  QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Errors (2)"));
  QListView* folders = window->findChild<QListView*>("ListUnreadableFolders");
  QVERIFY(folders->isVisible());
  QCOMPARE(folders->model()->rowCount(), 1);
  QCOMPARE(folders->model()->index(0, 0).data().toString(), QFile::decodeName(Bank("Locked")));
  QVERIFY(Text(*window, "LabelTotals").endsWith("Failed to load: 1    Folders not read: 1"));
}

void ResultsWindowTest::stoppedRunSaysSo() {
  TSearch search;
  search.SetFilter(pchdupes::TSectionSet(0xFFFF));
  search.SetReportFolder(ReportFolder().toStdString());
  search.FindPatches(dir_->str() + "/bank", true);
  search.Abort();
  // Abort before CompareAll makes the comparison throw EAbort, and the window is then opened on
  // the stopped search.
  QVERIFY_THROWS_EXCEPTION(pchdupes::EAbort, search.CompareAll(false));
  const auto window = Window(search);
  QVERIFY(Text(*window, "LabelMode").startsWith("The comparison was stopped"));
  // Whatever groups were found before the stop are whole and usable.
  for (const QList<Shown>& group : Groups(*window)) QVERIFY(group.size() >= 2);
}

// A right-to-left override would show "evil\u202Ehcp.pch" as "evilhcp.pch"
// read backwards; a line feed would split a row. Both show as escapes in
// the list, its tooltips and the pane, and the file is still found by its
// bytes.
void ResultsWindowTest::namesThatCouldReorderOrBreakTheTextAreShownEscaped() {
  // The name holds the bytes of U+202E, the right-to-left override; the other holds a line feed
  // and a tab.
  const QByteArray sly = "Bank A/evil\xe2\x80\xaehcp.pch";
  const QByteArray split = "Bank A/two\nlines\tand a tab.pch";
  const std::string text = pchdupes::testing::PatchText("1 4 4\n", "", "1 1 1 44\n");
  dir_->Write("bank/" + sly.toStdString(), text);
  dir_->Write("bank/" + split.toStdString(), text);
  const auto search = Run(false);
  const auto window = Window(*search);

  const QModelIndex slyRow = FindMember(*window, Bank(sly));
  const QModelIndex splitRow = FindMember(*window, Bank(split));
  QVERIFY(slyRow.isValid() && splitRow.isValid());
  QCOMPARE(slyRow.data().toString(), QString("evil\\u202Ehcp.pch"));
  QCOMPARE(splitRow.data().toString(), QString("two\\nlines\\tand a tab.pch"));
  QVERIFY(slyRow.data(Qt::ToolTipRole).toString().endsWith("/bank/Bank A/evil\\u202Ehcp.pch"));
  // The group caption, built from a member name, is escaped too.
  QVERIFY(slyRow.parent().data().toString().contains("\\u"));
  // Every column, in both display and tooltip text, must be free of the raw characters.
  for (const QModelIndex& row : {slyRow, splitRow})
    for (int column = 0; column < DuplicateTreeModel::ColumnCount; ++column)
      for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
        const QString shown = row.siblingAtColumn(column).data(role).toString();
        QVERIFY2(!shown.contains(QChar(0x202E)) && !shown.contains('\n') && !shown.contains('\t'), qPrintable(shown));
      }

  auto* pane = window->findChild<pchdupes::results::PatchComparePane*>("PaneCompare");
  Tree(*window)->setCurrentIndex(splitRow);
  // The pane compares in the background, so the test waits until it has finished before reading
  // its labels.
  QTRY_VERIFY(!pane->IsComparing());
  const QString b = Text(*window, "LabelB");
  QVERIFY2(b.endsWith("two\\nlines\\tand a tab.pch") && !b.contains('\n'), qPrintable(b));
  QVERIFY2(Text(*window, "LabelVerdict").startsWith("Duplicates"), qPrintable(Text(*window, "LabelVerdict")));
}

void ResultsWindowTest::theListHasMostOfTheRoomAndTheSplitterIsRemembered() {
  const QString settings = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/results-window.ini";
  // Removed so that the default division applies instead of one saved by an earlier window.
  QFile::remove(settings);
  const auto search = Run(false);
  // On a small screen (a scale factor of 2 on 1280 x 960 leaves about this
  // much) the pane gives up height before the list does, and scrolls: the
  // list is still the larger part and nothing of the pane is out of reach.
  {
    auto small = std::make_unique<ResultsWindow>(*search, QFile::decodeName(ReportFolder()));
    // The small size from the comment above, set before showing.
    small->resize(620, 440);
    small->show();
    QVERIFY(QTest::qWaitForWindowExposed(small.get()));
    auto* splitter = small->findChild<QSplitter*>("SplitterDetails");
    // QTRY because the splitter sizes settle only after layout.
    QTRY_VERIFY2(splitter->sizes()[0] > splitter->sizes()[1],
                 qPrintable(QString("%1 against %2").arg(splitter->sizes()[0]).arg(splitter->sizes()[1])));
    auto* paneScroll = small->findChild<QScrollArea*>("ScrollPane");
    // The pane's scroll area has something to scroll; the results area has none, so the list
    // itself is not cramped.
    QVERIFY(paneScroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(small->findChild<QScrollArea*>("ScrollResults")->verticalScrollBar()->maximum(), 0);
    small->close();
  }
  // Closing the small window stores its division, which would otherwise come back in the next
  // window.
  QFile::remove(settings);
  auto window = Window(*search);
  // At whatever size the screen allows, the list is the larger part, and
  // the window's smallest size still fits on the screen.
  auto* splitter = window->findChild<QSplitter*>("SplitterDetails");
  QList<int> sizes = splitter->sizes();
  QVERIFY2(sizes[0] > sizes[1], qPrintable(QString("%1 against %2").arg(sizes[0]).arg(sizes[1])));
  const QSize smallest = window->minimumSizeHint();
  const QSize room = window->screen()->availableGeometry().size();
  QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(),
           qPrintable(QString("%1x%2 in %3x%4")
                          .arg(smallest.width())
                          .arg(smallest.height())
                          .arg(room.width())
                          .arg(room.height())));

  // The user's division comes back in the next window.
  const int total = sizes[0] + sizes[1];
  // The list is set to a third of the space, a division the defaults would not give, so restoring
  // it proves it was stored.
  splitter->setSizes({total / 3, total - total / 3});
  sizes = splitter->sizes();
  window->close();
  window = Window(*search);
  QCOMPARE(window->findChild<QSplitter*>("SplitterDetails")->sizes(), sizes);
}

// A message under the buttons, short or long, leaves every button where it
// was; so does the progress of a move coming and going.
void ResultsWindowTest::aStatusLineMovesNothing() {
  const auto search = Run(false);
  const auto window = Window(*search);
  // A button's rectangle in window coordinates, so a move anywhere in the layout shows up.
  const auto place = [&](const char* name) {
    auto* button = window->findChild<QPushButton*>(name);
    return QRect(button->mapTo(window.get(), QPoint(0, 0)), button->size());
  };
  const QStringList names = {"ButtonMarkByRule", "ButtonMoveToTrash", "ButtonUndo", "ButtonCopyPath", "ButtonClose"};
  // As narrow as it goes, so that the message is longer than a line.
  window->resize(window->minimumSizeHint().width(), window->height());
  // Lets the resize and relayout take effect before the positions are taken.
  QCoreApplication::processEvents();
  QList<QRect> before;
  for (const QString& name : names) before.append(place(qPrintable(name)));
  Select(*window, Bank("Bank B/Pad.pch"));
  Click(*window, "ButtonCopyPath");
  QVERIFY(!Text(*window, "LabelStatus").isEmpty());
  QCoreApplication::processEvents();
  QList<QRect> after;
  for (const QString& name : names) after.append(place(qPrintable(name)));
  QCOMPARE(after, before);
  // The tooltip carries the full message even when the label shortens it.
  QCOMPARE(window->findChild<QLabel*>("LabelStatus")->toolTip(), Text(*window, "LabelStatus"));
  // A line longer than the window is wide ends in an ellipsis instead of
  // being cut off.
  auto* status = window->findChild<pchdupes::ElidingLabel*>("LabelStatus");
  QVERIFY(status != nullptr);
  // Eight copies are far wider than the label, so eliding is sure to happen.
  status->setText(Text(*window, "LabelStatus").repeated(8));
  QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) > status->contentsRect().width());
  QVERIFY2(status->ShownText().endsWith(QChar(0x2026)), qPrintable(status->ShownText()));
  // Apart from the final ellipsis, the shown text is the start of the full text.
  QVERIFY(status->text().startsWith(status->ShownText().chopped(1)));
}

// QTEST_MAIN creates the application object; the moc include supplies the Q_OBJECT code for the
// classes in this file.
QTEST_MAIN(ResultsWindowTest)
#include "results_window_test.moc"
