// The About box: the logo beside the program's version information, with
// the web and mail addresses as links. Borderless; a click anywhere but on a
// link, Escape or Enter closes it.
#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;
class QMouseEvent;

namespace Ui {
class FormAbout;
}

namespace pchdupes {

class TFormAbout : public QDialog {
  Q_OBJECT

public:
  explicit TFormAbout(QWidget* parent = nullptr);
  ~TFormAbout() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void FormCreate();
  void AllClick();
  // Returns whether the key closed the box.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void StaticTextWwwClick();
  void StaticTextMailClick();

  std::unique_ptr<Ui::FormAbout> ui;
};

}  // namespace pchdupes
