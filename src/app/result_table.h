// The list of a Results window without a toolkit: one row per group on
// show, its members beneath it in the order of the sort, and for each row
// and column the text, the tooltip and what it sorts by. The Qt tree model
// and the Win32 list view only ask it for cells and forward ticks, sorts
// and the path filter. It shows the duplicate groups or the similar ones,
// whichever its ResultsModel holds; the model stays the one place that
// knows the marks, the kept patches and what the path filter matches.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "results_model.h"

namespace pchdupes::app {

// The columns, in the order both windows show them. The last two say, for
// duplicates, how a member stands to the kept patch and how out.txt lists
// it; for similar patches, whether it is still the file the search read
// and its distance to its group's first patch.
enum class ResultColumn { Patch, Folder, Keep, Size, Modified, Content, Report };
inline constexpr int kResultColumnCount = 7;

// A row: a group, or a member (its position in the groups' members).
struct ResultRow {
  bool group = false;
  std::size_t index = 0;
  bool operator==(const ResultRow&) const = default;
};

// What the window is told. RowsChanging comes before the rows change and
// RowsChanged after (a new result, a move or an undo, a path filter step,
// a sort); GroupChanged when a group's texts or marks did.
class ResultTableView {
public:
  virtual ~ResultTableView() = default;
  virtual void RowsChanging() {}
  virtual void RowsChanged() = 0;
  virtual void GroupChanged(std::size_t group) = 0;
};

class ResultTable {
public:
  ResultTable();
  ResultTable(const ResultTable&) = delete;
  ResultTable& operator=(const ResultTable&) = delete;

  void SetView(ResultTableView* view) { view_ = view; }
  ResultsModel& Model() { return model_; }
  const ResultsModel& Model() const { return model_; }
  bool Similar() const { return model_.Groups().similar; }

  // A new result, no member marked and no path filter; the sort stays.
  void SetResult(ResultGroups groups, TSectionSet sections);
  // The model's list changed (a move or an undo ended): the rows again.
  void Refresh();
  // The marks changed in the model (a plan, a rule, Clear marks).
  void MarksChanged();

  // Rows. The groups on show in their order, and group g's members in the
  // order of the sort.
  std::size_t ShownGroupCount() const { return model_.ShownGroups().size(); }
  std::size_t ShownGroup(std::size_t row) const { return static_cast<std::size_t>(model_.ShownGroups()[row]); }
  // The row a group is on among those shown, or -1.
  int RowOfGroup(std::size_t group) const { return model_.RowOfGroup(group); }
  std::size_t MemberAt(std::size_t group, std::size_t row) const { return order_[model_.Groups().starts[group] + row]; }
  std::size_t RowOfMember(std::size_t member) const { return rowOf_[member]; }
  // Every row on show, each group followed by its members: a flat list,
  // and where in it a group's row is (-1 when it is not on show).
  const std::vector<ResultRow>& Rows() const { return rows_; }
  int FlatRowOfGroup(std::size_t group) const { return flatRowOfGroup_[group]; }

  // Columns and cells.
  std::string Heading(ResultColumn column) const;
  std::string Text(ResultRow row, ResultColumn column) const;
  std::string Tip(ResultRow row, ResultColumn column) const;
  // A group row has no box; a member's is ticked when it is marked.
  bool Tickable(ResultRow row) const { return !row.group; }
  bool Ticked(ResultRow row) const { return !row.group && model_.IsMarked(row.index); }
  // Marks or unmarks a member as the user asks. Empty when done, or the
  // reason it was refused.
  std::string Tick(std::size_t member, bool mark);
  // Space on the selected rows: ticks every member among them, or when all
  // of them are ticked already, clears them all; group rows are passed
  // over. Empty when done, or why some were refused (the first reason, the
  // rest counted).
  std::string TickAll(const std::vector<ResultRow>& rows);
  // Whether a member's path holds the path filter's text.
  bool Matches(ResultRow row) const { return !row.group && model_.MatchesPathFilter(row.index); }

  // Sorting: the members within each group (the groups keep their order);
  // none gives back the list's order. By Content the kept patch comes first
  // either way, the others by how like it they are.
  void SortBy(std::optional<ResultColumn> column, bool ascending = true);
  // A click on a heading: by that column, the other way round when it
  // already sorts by it.
  void SortByClick(ResultColumn column);
  std::optional<ResultColumn> SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return ascending_; }

  // The path filter.
  void SetPathFilter(const std::string& text);

  // The two members the comparison pane shows for a row: the kept patch
  // against a member, or against the next one for the kept patch or a
  // group row. The member is looked at on the disk again first (Recheck).
  std::pair<std::size_t, std::size_t> ComparedFor(ResultRow row);
  // That comparison as text (ComparisonText).
  std::string ComparisonFor(ResultRow row);

private:
  std::string GroupText(std::size_t group, ResultColumn column) const;
  std::string MemberText(std::size_t member, ResultColumn column) const;
  std::string ReportText(std::size_t member) const;
  int Compare(std::size_t a, std::size_t b, ResultColumn column) const;
  void Order();
  void MakeRows();

  ResultsModel model_;
  ResultTableView* view_ = nullptr;
  std::optional<ResultColumn> sortColumn_;
  bool ascending_ = true;
  // The members of each group in the order of the sort, by position, and
  // each member's row within its group.
  std::vector<std::size_t> order_;
  std::vector<std::size_t> rowOf_;
  std::vector<ResultRow> rows_;
  std::vector<int> flatRowOfGroup_;
};

// The last part of a path, and the folder that holds it ("." for none; the
// root itself for a file in it).
std::string FileNameOf(const std::string& path);
std::string FolderOf(const std::string& path);
// A modification time as both windows write it, in local time:
// "2026-12-31 23:59:59".
std::string ModifiedText(std::int64_t nsSince1970);

}  // namespace pchdupes::app
