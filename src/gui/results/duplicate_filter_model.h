// Narrows the duplicate tree to the groups with a member whose path holds a
// text, ignoring letter case, and marks those members; the shared results
// model does the matching. A group on show shows
// all its members, so that what a match duplicates stays in sight; a group
// row never matches by itself, so that its first path in the caption does
// not bring back a group.
//
// It also shows the members of each group in the order the result table
// sorts them (the groups keep their order).
//
// Sized for results of hundreds of thousands of patches: a filter step
// searches the model's folded paths once, and the view is then reset, which
// costs it less than hearing of each group that comes or goes.
#pragma once

#include <QAbstractProxyModel>
#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace pchdupes::results {

class DuplicateTreeModel;

class DuplicateFilterModel : public QAbstractProxyModel {
  Q_OBJECT
public:
  // Whether a member's path holds the filter text (bool; never for a group
  // or without a filter text).
  static constexpr int MatchesFilterRole = Qt::UserRole + 10;

  explicit DuplicateFilterModel(QObject* parent = nullptr);

  // The tree it narrows; set once, before use.
  void SetTree(DuplicateTreeModel* tree);

  void SetFilterText(const QString& text);
  const QString& FilterText() const { return text_; }
  // The members whose path holds the filter text.
  qsizetype MatchCount() const;
  // Whether the tree's group g is on show.
  bool ShowsGroup(qsizetype g) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Sorts the members within their groups; a column below 0 gives back list
  // order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
  void Narrow();
  const std::vector<int>& ShownGroups() const;
  void Order();
  bool Matches(const QModelIndex& proxyIndex) const;
  void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

  DuplicateTreeModel* tree_ = nullptr;
  QString text_;
  // The sort: the tree's row on each row of a group, and the other way
  // round, by member (a group's rows from its first member's position on).
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::vector<int> sourceRow_;
  std::vector<int> rowOfSource_;
};

}  // namespace pchdupes::results
