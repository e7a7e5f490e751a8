/*
 * Builds the borderless About box in a black palette with green text. Each version value is set
 * beside its caption, and the value column moves right as far as the widest caption needs. Most
 * labels, the panel and the logo route left-button releases through eventFilter, where a link
 * opens its address and anything else closes the box. Escape and Enter without Shift, Control or
 * Alt close it too. Every handler runs inside GuardHandler, so its failures are shown and never
 * leave a Qt frame.
 */
#include "form_about.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include <algorithm>

#include "failure_handler.h"
#include "ui_form_about.h"
#include "version_info.h"

namespace pchdupes {

namespace {

const QColor kLinkColour(255, 128, 0);
const QColor kTextColour(0, 255, 0);
// Pixels kept between a caption and its value, and between a value and the right edge.
constexpr int kCaptionGap = 4;

}  // namespace

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::FormAbout>()) {
  ui->setupUi(this);
  // FormCreate derives the value widths from this width, so it has to be set first.
  setFixedSize(687, 342);
  GuardHandler([this] { FormCreate(); });
}

TFormAbout::~TFormAbout() = default;

void TFormAbout::FormCreate() {
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, kTextColour);
  setPalette(black);
  setAutoFillBackground(true);

  // Orange with a pointing cursor marks the two links; the filter makes their release open the
  // address instead of closing the box.
  for (QLabel* link : {ui->StaticTextWww, ui->StaticTextMail}) {
    QPalette orange = link->palette();
    orange.setColor(QPalette::WindowText, kLinkColour);
    link->setPalette(orange);
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }

  // Indexed like VersionInfoValues, so this order must match it; the last two entries are the link
  // labels.
  QLabel* const values[kVersionInfoCount] = {
      ui->StaticTextCompanyName,  ui->StaticTextFileDescription, ui->StaticTextFileVersion,
      ui->StaticTextInternalName, ui->StaticTextLegalCopyRight,  ui->StaticTextLegalTradeMarks,
      ui->StaticTextOriginalFileName, ui->StaticTextProductName, ui->StaticTextProductVersion,
      ui->StaticTextComments,     ui->StaticTextWww,             ui->StaticTextMail,
  };
  for (int k = 0; k < kVersionInfoCount; ++k) {
    values[k]->setText(VersionInfoValues[static_cast<std::size_t>(k)]);
    // The two links take their own clicks.
    if (k < kVersionInfoCount - 2) values[k]->installEventFilter(this);
  }
  ui->Panel1->installEventFilter(this);
  ui->ImageLogo->installEventFilter(this);
  // Paired by index with values: caption k names value k.
  QLabel* const captions[kVersionInfoCount] = {
      ui->StaticText1, ui->StaticText2, ui->StaticText3,  ui->StaticText4,  ui->StaticText5,  ui->StaticText6,
      ui->StaticText7, ui->StaticText8, ui->StaticText9, ui->StaticText10, ui->StaticText11, ui->StaticText12,
  };
  // The values start at their column unless a caption in this font needs
  // more room, so that no caption runs into its value.
  int valuesLeft = values[0]->x();
  for (QLabel* caption : captions) {
    caption->installEventFilter(this);
    // Each caption is sized to its text in this font, keeping its height, before the widest one is
    // measured.
    caption->resize(caption->sizeHint().width(), caption->height());
    valuesLeft = std::max(valuesLeft, caption->x() + caption->width() + kCaptionGap);
  }
  for (QLabel* value : values) {
    // A value stretches to the gap before the right edge, unless its text is wider. Example: width
    // 687, valuesLeft 200 and gap 4 give 483.
    value->setGeometry(valuesLeft, value->y(), std::max(value->sizeHint().width(), width() - valuesLeft - kCaptionGap),
                       value->height());
  }

  // Centred on the primary screen; without one the box stays where Qt put it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
  // Only releases act, so pressing on a label and releasing it does the click.
  if (event->type() != QEvent::MouseButtonRelease) return QDialog::eventFilter(watched, event);
  // A release of any other button is left to the watched widget.
  if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
  GuardHandler([&] {
    if (watched == ui->StaticTextWww) {
      StaticTextWwwClick();
    } else if (watched == ui->StaticTextMail) {
      StaticTextMailClick();
    } else {
      AllClick();
    }
  });
  // Consumed, so the label does nothing more with the release.
  return true;
}

// Reached for clicks on the dialog itself, away from the filtered children.
void TFormAbout::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    GuardHandler([this] { AllClick(); });
  } else {
    QDialog::mouseReleaseEvent(event);
  }
}

void TFormAbout::keyPressEvent(QKeyEvent* event) {
  // Stays false if FormKeyDown throws, so the key then goes on to the checks below.
  bool closed = false;
  GuardHandler([&] { closed = FormKeyDown(event->key(), event->modifiers()); });
  if (closed) {
    event->accept();
    return;
  }
  // Escape and Enter with a modifier do nothing, rather than what QDialog
  // would make of them.
  const int key = event->key();
  // Only these keys with a modifier held get here.
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TFormAbout::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // The Enter of the keypad carries the keypad flag; it is no modifier.
  const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool closingKey = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!closingKey || held != Qt::NoModifier) return false;
  close();
  return true;
}

void TFormAbout::AllClick() { close(); }

void TFormAbout::StaticTextWwwClick() {
  // A desktop that cannot open it is not reported.
  QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + ui->StaticTextWww->text()));
}

void TFormAbout::StaticTextMailClick() {
  // Same as the web link, with the mail scheme in front of the label's text.
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + ui->StaticTextMail->text()));
}

}  // namespace pchdupes
