// The lines of one section of two patches as rows of a table, side by side
// (a removed line opposite the line added in its place) or unified (one line
// a row, as diff -u lists them), with changed lines marked.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <vector>

#include "compare/patch_diff.h"

namespace pchdupes::results {

class SectionDiffModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // What a cell's line is: "same", "removed", "added", or "" where the side
  // has no line in that row (QString).
  static constexpr int LineKindRole = Qt::UserRole + 1;

  // Side by side: A's number and line, B's number and line. Unified: A's
  // number, B's number, the mark (" ", "-", "+") and the line.
  enum SideBySideColumn { ANumber, AText, BNumber, BText };
  enum UnifiedColumn { UnifiedANumber, UnifiedBNumber, UnifiedMark, UnifiedText };

  explicit SectionDiffModel(QObject* parent = nullptr);

  // The lines to show; their texts are copied.
  void SetLines(const std::vector<DiffLine>& lines);
  void SetUnified(bool unified);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  struct Line {
    DiffLine::Kind kind;
    std::uint32_t aLine;
    std::uint32_t bLine;
    QString text;
  };
  // A side-by-side row: indexes into lines_, -1 for a side without a line.
  struct Pair {
    int a;
    int b;
  };
  // What a cell holds, in either layout: a line's number on one side, its
  // mark, or its text; no line where the side has none in that row.
  struct Cell {
    const Line* line;
    enum Part { Number, Mark, Text } part;
    bool aSide;
  };

  Cell CellAt(int row, int column) const;

  QList<Line> lines_;
  QList<Pair> pairs_;
  bool unified_ = false;
};

}  // namespace pchdupes::results
