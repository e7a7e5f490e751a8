// A pane that shows why two patches are or are not duplicates: a table of
// the sixteen sections (the compared ones first) with their states, and the
// lines of the chosen section side by side or unified, changed lines
// highlighted. The files are read and compared on a worker thread, so a
// large file does not hold up the window.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <memory>

#include "comparison_text.h"
#include "read/section_set.h"

class QComboBox;
class QLabel;
class QPushButton;
class QResizeEvent;
class QSplitter;
class QTableView;
class QTableWidget;

namespace pchdupes::results {

class SectionDiffModel;
struct PaneComparison;

class PatchComparePane : public QWidget {
  Q_OBJECT
public:
  explicit PatchComparePane(QWidget* parent = nullptr);
  ~PatchComparePane() override;

  // Reads and compares the two files (path bytes as the file system has
  // them) on the given sections; Compared() follows when the result is on
  // show. A comparison still running is dropped.
  void Compare(const QByteArray& a, const QByteArray& b, TSectionSet sections);
  // The same where a side may be bytes read from elsewhere (an archive's
  // entry) rather than a file.
  void Compare(const app::PatchSource& a, const app::PatchSource& b, TSectionSet sections);
  // Shows nothing, and drops a comparison still running.
  void Clear();
  bool IsComparing() const { return comparing_; }

  // Shows the section of a slot (0 to 15), selecting its row.
  void ShowSlot(int slot);
  // The slot on show, or -1.
  int CurrentSlot() const;
  void SetUnified(bool unified);

signals:
  void Compared();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  // Shows the two paths in the width there is, shortened from the left so
  // that the file names stay whole; the tooltips give them whole.
  void ShowPaths();
  // The steps of the constructor: the paths and the verdict, the table of
  // sections, the buttons that pick one, the view of its lines, and the
  // splitter that sets the sections beside the lines.
  void BuildHeading();
  void BuildSectionTable();
  void BuildSectionButtons();
  void BuildLineView();
  QSplitter* SectionsBesideLines(QWidget* lines);

  void Show(std::shared_ptr<const PaneComparison> result);
  void FillTable();
  void ShowRow(int row);

  QLabel* labelA_;
  QLabel* labelB_;
  QLabel* verdict_;
  QTableWidget* table_;
  // Below the table: the sections without a slot that differ, one a line.
  QLabel* unslotted_;
  QPushButton* notes_;
  QPushButton* polyNames_;
  QPushButton* monoNames_;
  QComboBox* mode_;
  QLabel* sectionLabel_;
  QTableView* view_;
  SectionDiffModel* model_;

  QString pathA_, pathB_;
  std::shared_ptr<const PaneComparison> result_;
  // Counts the requests, so that a result that comes after a newer request
  // (or a Clear) is dropped.
  quint64 generation_ = 0;
  bool comparing_ = false;
};

}  // namespace pchdupes::results
