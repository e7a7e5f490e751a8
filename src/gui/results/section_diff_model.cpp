/*
 * Turns a section's diff lines into a four-column table that shows them either unified (one row
 * per line: A number, B number, a mark and the text) or side by side (A number and text, then B
 * number and text). SetLines decodes each line's text once into lines_ and builds pairs_, the
 * side-by-side rows, whose entries are indexes into lines_. SetUnified switches between the two
 * layouts with a model reset. CellAt maps a row and column to the line, the part and the side for
 * the current layout, and data reads every role from that.
 */
#include "section_diff_model.h"

#include <QBrush>
#include <QColor>
#include <QStringDecoder>

#include "report/report.h"

namespace pchdupes::results {

namespace {

// Patch lines are bytes: UTF-8 where they are valid UTF-8, otherwise the
// Latin-1 the instrument's editors write. Control characters show in the
// form the reports use, so that no line can disturb the view.
QString LineText(std::string_view bytes) {
  const std::string shown = ReportForm(bytes);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(QByteArrayView(shown.data(), static_cast<qsizetype>(shown.size())));
  // If any byte is invalid as UTF-8, the whole line is decoded again as Latin-1, not just the bad
  // bytes.
  if (utf8.hasError()) text = QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
  return text;
}

QString KindName(DiffLine::Kind kind) {
  switch (kind) {
    case DiffLine::Kind::Same: return QStringLiteral("same");
    case DiffLine::Kind::Removed: return QStringLiteral("removed");
    case DiffLine::Kind::Added: return QStringLiteral("added");
  }
  // Reached only for a value outside the three kinds; the empty name then gets the grey no-line
  // background.
  return {};
}

const QColor kRemoved(255, 215, 215);
const QColor kAdded(210, 245, 210);
const QColor kNoLine(236, 236, 236);

QVariant Background(const QString& kind) {
  if (kind == QLatin1String("removed")) return QBrush(kRemoved);
  if (kind == QLatin1String("added")) return QBrush(kAdded);
  // The kind is empty only when the cell has no line, so the grey marks the blank side of an
  // uneven pair; lines that are the same get no brush and keep the view's own background.
  if (kind.isEmpty()) return QBrush(kNoLine);
  return {};
}

}  // namespace

SectionDiffModel::SectionDiffModel(QObject* parent) : QAbstractTableModel(parent) {}

void SectionDiffModel::SetLines(const std::vector<DiffLine>& lines) {
  beginResetModel();
  lines_.clear();
  pairs_.clear();
  lines_.reserve(static_cast<qsizetype>(lines.size()));
  for (const DiffLine& line : lines) lines_.append(Line{line.kind, line.aLine, line.bLine, LineText(line.text)});
  // A run of removed lines and the run of added lines after it are one
  // change: they pair up row by row, the longer run going on alone.
  for (int i = 0; i < lines_.size();) {
    if (lines_[i].kind == DiffLine::Kind::Same) {
      pairs_.append(Pair{i, i});
      ++i;
      continue;
    }
    // Example: Removed lines at 3, 4 and 5, then Added at 6 and 7, give removed = 3 and added = 2,
    // so the pairs are (3,6), (4,7) and (5,-1). An Added run with nothing removed before it has
    // removed = 0, so every one of its pairs has a = -1.
    const int removedStart = i;
    while (i < lines_.size() && lines_[i].kind == DiffLine::Kind::Removed) ++i;
    const int addedStart = i;
    while (i < lines_.size() && lines_[i].kind == DiffLine::Kind::Added) ++i;
    const int removed = addedStart - removedStart;
    const int added = i - addedStart;
    for (int k = 0; k < std::max(removed, added); ++k)
      pairs_.append(Pair{k < removed ? removedStart + k : -1, k < added ? addedStart + k : -1});
  }
  endResetModel();
}

void SectionDiffModel::SetUnified(bool unified) {
  // Returning early saves a reset, and with it a redraw of the whole view, when the layout does
  // not change.
  if (unified == unified_) return;
  beginResetModel();
  unified_ = unified;
  endResetModel();
}

int SectionDiffModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // pairs_ can be shorter than lines_, because a removed line and an added line share one row.
  return static_cast<int>(unified_ ? lines_.size() : pairs_.size());
}

int SectionDiffModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

SectionDiffModel::Cell SectionDiffModel::CellAt(int row, int column) const {
  if (unified_) {
    // In unified mode every row has a line; both number columns read the same line, and aSide
    // picks which of its two numbers is shown.
    const Line* line = &lines_[row];
    switch (column) {
      case UnifiedANumber: return {line, Cell::Number, true};
      case UnifiedBNumber: return {line, Cell::Number, false};
      case UnifiedMark: return {line, Cell::Mark, false};
      default: return {line, Cell::Text, false};
    }
  }
  const bool aSide = column == ANumber || column == AText;
  // An index of -1 gives a null line, which shows as an empty cell.
  const int at = aSide ? pairs_[row].a : pairs_[row].b;
  return {at < 0 ? nullptr : &lines_[at], column == ANumber || column == BNumber ? Cell::Number : Cell::Text, aSide};
}

QVariant SectionDiffModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Cell cell = CellAt(index.row(), index.column());
  const Line* line = cell.line;
  const QString kind = line == nullptr ? QString() : KindName(line->kind);
  switch (role) {
    case Qt::DisplayRole: {
      if (line == nullptr) return {};
      if (cell.part == Cell::Text) return line->text;
      if (cell.part == Cell::Mark)
        return line->kind == DiffLine::Kind::Removed ? QStringLiteral("-")
               : line->kind == DiffLine::Kind::Added ? QStringLiteral("+")
                                                     : QStringLiteral(" ");
      // A side without the line has no number (0), which shows as nothing.
      const std::uint32_t number = cell.aSide ? line->aLine : line->bLine;
      return number == 0 ? QVariant() : QVariant(QString::number(number));
    }
    case LineKindRole: return kind;
    case Qt::BackgroundRole: return Background(kind);
    case Qt::TextAlignmentRole:
      return cell.part == Cell::Number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // The tooltip shows only the first 2000 characters of the line.
    case Qt::ToolTipRole: return line != nullptr && cell.part == Cell::Text ? QVariant(line->text.left(2000)) : QVariant();
    default: return {};
  }
}

QVariant SectionDiffModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (unified_) {
    switch (section) {
      case UnifiedANumber: return tr("A");
      case UnifiedBNumber: return tr("B");
      case UnifiedMark: return QString();
      default: return tr("Line");
    }
  }
  switch (section) {
    case ANumber: return tr("A");
    case AText: return tr("Line in A");
    case BNumber: return tr("B");
    default: return tr("Line in B");
  }
}

}  // namespace pchdupes::results
