// The About box and the version information it shows.
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

#include "failure_handler.h"
#include "form_about.h"
#include "form_main.h"
#include "gui_fixtures.h"
#include "version_info.h"

using namespace pchdupes;
using namespace pchdupes::testing;

namespace {

// Tests the About box against the version table. ReadVersionInfo fills the shared
// VersionInfoValues, and each TFormAbout built afterwards shows those values in its labels, so
// init reloads the default table before it builds a fresh box for every test. The tests check the
// box's layout, colours and cursors, which keys and clicks close it, that its two link labels hand
// http and mailto URLs to the desktop, and that the main window's About button shows it modally
// more than once. kValueLabels lists the value labels' object names in the same order as
// VersionInfoValues, so index k pairs a label with its value.
const char* const kValueLabels[kVersionInfoCount] = {
    "StaticTextCompanyName",  "StaticTextFileDescription",  "StaticTextFileVersion", "StaticTextInternalName",
    "StaticTextLegalCopyRight", "StaticTextLegalTradeMarks", "StaticTextOriginalFileName",
    "StaticTextProductName",  "StaticTextProductVersion",   "StaticTextComments",    "StaticTextWww",
    "StaticTextMail",
};

}  // namespace

// Takes the URLs the box hands to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT

public:
  // Every URL passed to Open, in order; init clears it so each test starts with none.
  QList<QUrl> opened;

public slots:
  // Registered by name in initTestCase, so it has to stay a slot with exactly this name for
  // QDesktopServices to reach it.
  void Open(const QUrl& url) { opened << url; }
};

// Each private slot is one test; QtTest calls init before and cleanup after each of them, so every
// test works on a box of its own.
class FormAboutTest : public QObject {
  Q_OBJECT

private:
  // Lives as long as the test object, and the URL handlers registered in initTestCase point at it
  // for the whole run.
  UrlCatcher urls;
  // Built by init and destroyed by cleanup for every test.
  std::unique_ptr<TFormAbout> about;

  // Finds a control of the box by object name; a missing name stops the whole run with qFatal
  // instead of letting a test dereference null.
  QWidget* Control(const char* name) {
    QWidget* control = about->findChild<QWidget*>(QString::fromLatin1(name));
    if (!control) qFatal("no control %s", name);
    return control;
  }
  // Waits until the window is exposed so that the key and mouse events sent next reach a mapped
  // window.
  void ShowBox() {
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about.get()));
  }

private slots:
  // Runs once: from here on QDesktopServices::openUrl for http and mailto URLs goes to urls.Open
  // instead of a browser or mail program.
  void initTestCase() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &urls, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &urls, "Open");
  }
  // ReadVersionInfo with no argument reloads the default table and undoes any table a previous
  // test read. It must come before the box is built, because the box takes its label texts when it
  // is made.
  void init() {
    urls.opened.clear();
    ReadVersionInfo();
    about = std::make_unique<TFormAbout>();
  }
  void cleanup() { about.reset(); }

  void embeddedTableHoldsEveryKey();
  void missingTableOrKeysLeaveUnknown();
  void boxShowsTheValuesInPlace();
  void keysThatClose_data();
  void keysThatClose();
  void clickCloses_data();
  void clickCloses();
  void linksOpenOnceAndKeepTheBoxOpen();
  void aboutButtonShowsTheBoxModallyAgainAndAgain();
};

// The default table must fill every key, so no value may still be the unknown marker; a failure
// prints the key's name.
void FormAboutTest::embeddedTableHoldsEveryKey() {
  for (int k = 0; k < kVersionInfoCount; ++k) {
    QVERIFY2(VersionInfoValues[static_cast<std::size_t>(k)] != QLatin1String(kUnknownVersionValue),
             VersionInfoKeys[static_cast<std::size_t>(k)]);
  }
  QCOMPARE(VersionInfoValues[2], QStringLiteral(PCHDUPES_PROJECT_VERSION));  // FileVersion
  QCOMPARE(VersionInfoValues[8], QStringLiteral(PCHDUPES_PROJECT_VERSION));  // ProductVersion
  QVERIFY(!VersionInfoValues[10].contains(QStringLiteral("://")));         // Www has no scheme
  QVERIFY(VersionInfoValues[11].contains(QLatin1Char('@')));               // Mail
}

// A table line splits at its first '=' only, so CompanyName=Makers=of=patches keeps
// Makers=of=patches. The CRLF ending is dropped, a line without a key and an unknown key are
// skipped, and every key the table lacks reads Unknown.
void FormAboutTest::missingTableOrKeysLeaveUnknown() {
  QTemporaryDir folder;
  const QString table = WriteFile(folder, QStringLiteral("version_info.txt"),
                                  QStringLiteral("CompanyName=Makers=of=patches\r\n"
                                                 "not a key line\n"
                                                 "Www=patches.example.org\n"
                                                 "Unrelated=value\n"));
  ReadVersionInfo(table);
  for (int k = 0; k < kVersionInfoCount; ++k) {
    const QString& value = VersionInfoValues[static_cast<std::size_t>(k)];
    if (k == 0) {
      QCOMPARE(value, QStringLiteral("Makers=of=patches"));
    } else if (k == 10) {
      QCOMPARE(value, QStringLiteral("patches.example.org"));
    } else {
      QCOMPARE(value, QStringLiteral("Unknown"));
    }
  }

  // A table that does not exist resets every value to Unknown rather than keeping what the last
  // read left.
  ReadVersionInfo(folder.filePath(QStringLiteral("missing.txt")));
  for (const QString& value : VersionInfoValues) QCOMPARE(value, QStringLiteral("Unknown"));

  // A box built now shows Unknown in every value label.
  TFormAbout box;
  for (const char* name : kValueLabels) {
    QCOMPARE(box.findChild<QLabel*>(QString::fromLatin1(name))->text(), QStringLiteral("Unknown"));
  }
}

// Until it is shown the box stays hidden; it is frameless, black and 687 by 342, and the logo
// fills its left part.
void FormAboutTest::boxShowsTheValuesInPlace() {
  QCOMPARE(about->windowTitle(), QStringLiteral("FormAbout"));
  QCOMPARE(about->size(), QSize(687, 342));
  QVERIFY(about->windowFlags() & Qt::FramelessWindowHint);
  QVERIFY(about->isHidden());
  QCOMPARE(about->palette().color(QPalette::Window), QColor(Qt::black));
  QCOMPARE(Control("Panel1")->geometry(), QRect(0, 0, 687, 342));
  QCOMPARE(Control("ImageLogo")->geometry(), QRect(2, 2, 329, 338));
  QVERIFY(!qobject_cast<QLabel*>(Control("ImageLogo"))->pixmap().isNull());

  // Caption k is the label StaticText(k+1), in version-table order. Row k sits at y = 28 + 24k, so
  // the fourth row (k = 3) is at y 100.
  const char* captions[kVersionInfoCount] = {"Company",      "File Description", "File version", "Internal name",
                                             "Copyright",    "Trademarks",       "Original name", "Product name",
                                             "Product version", "Comments",      "Www",          "Mail"};
  for (int k = 0; k < kVersionInfoCount; ++k) {
    const QByteArray captionName = "StaticText" + QByteArray::number(k + 1);
    auto* caption = qobject_cast<QLabel*>(Control(captionName.constData()));
    auto* value = qobject_cast<QLabel*>(Control(kValueLabels[k]));
    QCOMPARE(caption->text(), QString::fromLatin1(captions[k]));
    QCOMPARE(caption->pos(), QPoint(344, 28 + 24 * k));
    // The value column starts at 424, or further right when a caption in
    // the platform's font needs the room.
    QVERIFY(value->x() >= 424);
    // Every value shares the first value's x, so the values form one column.
    QCOMPARE(value->x(), Control(kValueLabels[0])->x());
    QCOMPARE(value->y(), 28 + 24 * k);
    QCOMPARE(value->text(), VersionInfoValues[static_cast<std::size_t>(k)]);
    // Captions end before the values start; values fit in the box.
    QVERIFY2(caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()) < value->x(), captionName);
    QVERIFY2(value->x() + value->fontMetrics().horizontalAdvance(value->text()) <= about->width() - 2, kValueLabels[k]);
    // Only the last two rows, Www and Mail, are links: orange with a pointing hand, while the rest
    // are green with an arrow.
    const bool link = k >= kVersionInfoCount - 2;
    QCOMPARE(value->palette().color(QPalette::WindowText), link ? QColor(255, 128, 0) : QColor(0, 255, 0));
    QCOMPARE(value->cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

// Only a bare Escape, Return or keypad Enter closes the box; the same keys with Shift, Ctrl or Alt
// leave it open, and so does Space.
void FormAboutTest::keysThatClose_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("closes");
  QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
  QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
  QTest::newRow("Shift+Escape") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false;
  QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
  QTest::newRow("Alt+Escape") << int(Qt::Key_Escape) << int(Qt::AltModifier) << false;
  QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
}

void FormAboutTest::keysThatClose() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, closes);
  ShowBox();
  // Sent to a label: the box sees the keys before its controls.
  QTest::keyClick(Control("StaticTextComments"), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(about->isVisible(), !closes);
}

// Row tags are object names. A click closes the box on the box itself, its panel, its logo and
// every caption, and on every value except the two link labels.
void FormAboutTest::clickCloses_data() {
  QTest::addColumn<bool>("closes");
  QTest::newRow("FormAbout") << true;
  QTest::newRow("Panel1") << true;
  QTest::newRow("ImageLogo") << true;
  for (int k = 1; k <= kVersionInfoCount; ++k) {
    QTest::newRow(QByteArray("StaticText" + QByteArray::number(k)).constData()) << true;
  }
  for (int k = 0; k < kVersionInfoCount; ++k) QTest::newRow(kValueLabels[k]) << (k < kVersionInfoCount - 2);
}

void FormAboutTest::clickCloses() {
  QFETCH(bool, closes);
  ShowBox();
  const QString name = QString::fromLatin1(QTest::currentDataTag());
  // findChild searches children only, so the FormAbout row uses the box itself.
  QWidget* target = name == about->objectName() ? about.get() : Control(QTest::currentDataTag());
  // The point (1, 1) lies inside even the smallest label, near its top-left corner.
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  QCOMPARE(about->isVisible(), !closes);
}

void FormAboutTest::linksOpenOnceAndKeepTheBoxOpen() {
  ShowBox();
  QTest::mouseClick(Control("StaticTextWww"), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  QCOMPARE(urls.opened, QList<QUrl>{QUrl(QStringLiteral("http://") + VersionInfoValues[10])});
  QTest::mouseClick(Control("StaticTextMail"), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  QCOMPARE(urls.opened.size(), 2);
  QCOMPARE(urls.opened.last(), QUrl(QStringLiteral("mailto:") + VersionInfoValues[11]));
  QVERIFY(about->isVisible());
}

void FormAboutTest::aboutButtonShowsTheBoxModallyAgainAndAgain() {
  // Any failure message the main window raises fails the test at once.
  SetFailureMessageSink([](const QString& message) { QFAIL(qPrintable(message)); });
  TFormMain form;
  form.SetAboutBox(about.get());
  form.show();
  auto* button = form.findChild<QPushButton*>(QStringLiteral("BitBtnAbout"));
  // Two rounds show that the same box can be shown again after Escape has closed it.
  for (int round = 0; round < 2; ++round) {
    bool wasModal = false;
    // The zero timer runs when the event loop turns during the click, while the box is up. It
    // records whether the box is the active modal widget, then closes the box with Escape so that
    // the click can return.
    QTimer::singleShot(0, about.get(), [&] {
      QTRY_VERIFY(about->isVisible());
      wasModal = QApplication::activeModalWidget() == about.get();
      QTest::keyClick(about.get(), Qt::Key_Escape);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(wasModal);
    QVERIFY(!about->isVisible());
  }
  // Unset so that the sink does not outlive this test.
  SetFailureMessageSink(nullptr);
}

// Creates the application and runs the private slots in the order they are declared.
QTEST_MAIN(FormAboutTest)
#include "form_about_test.moc"
