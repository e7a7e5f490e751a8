/*
 * Turns a ResultsModel's groups into the rows, cells, headings and tips of a table. Order sorts
 * the members within each group only, so groups keep their order. It records order_, from position
 * to member, and rowOf_, from member to row within its group. MakeRows then lays out a group row
 * followed by all its members for each group the model's filter shows. A change that alters the
 * rows is wrapped in the view's RowsChanging and RowsChanged, while a change of marks only tells
 * the view which groups changed.
 */
#include "result_table.h"

#include <algorithm>
#include <ctime>
#include <numeric>

#include "comparison_text.h"

namespace pchdupes::app {

namespace {

#ifdef _WIN32
// On Windows either slash ends a folder's name.
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

// Any count but 1 takes the plural, 0 included.
std::string LinesText(std::size_t lines) { return lines == 1 ? "1 line" : std::to_string(lines) + " lines"; }

template <typename T>
int Ordering(const T& a, const T& b) {
  // A three-way result from operator< alone: equal when neither is less.
  return a < b ? -1 : b < a ? 1 : 0;
}

}  // namespace

std::string FileNameOf(const std::string& path) {
  const std::size_t at = path.find_last_of(kSeparators);
  // With no separator the path is its own name; a trailing separator gives an empty name.
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string FolderOf(const std::string& path) {
  const std::size_t at = path.find_last_of(kSeparators);
  // A bare name is in the working folder.
  if (at == std::string::npos) return ".";
  // "/a.pch" is in "/", "C:\a.pch" in "C:\": without its separator a root
  // would name something else.
  if (at == 0 || (at == 2 && path[1] == ':')) return path.substr(0, at + 1);
  // "/x/a.pch" gives "/x", without the trailing separator.
  return path.substr(0, at);
}

std::string ModifiedText(std::int64_t nsSince1970) {
  // Integer division truncates, so 2,500,000,000 ns is 2 seconds; times before 1970 round toward
  // zero.
  const std::time_t seconds = static_cast<std::time_t>(nsSince1970 / 1000000000);
  std::tm local{};
#ifdef _WIN32
  // A time the platform cannot convert shows as an empty cell, not an error.
  if (localtime_s(&local, &seconds) != 0) return {};
#else
  if (localtime_r(&seconds, &local) == nullptr) return {};
#endif
  // The format's 19 characters and the terminating null fit; strftime returns 0 when they do not.
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return {};
  return text;
}

ResultTable::ResultTable() = default;

void ResultTable::SetResult(ResultGroups groups, TSectionSet sections) {
  if (view_) view_->RowsChanging();
  model_.SetResult(std::move(groups), sections);
  // A new result starts unfiltered, before its rows are made.
  model_.SetPathFilter({});
  Order();
  MakeRows();
  if (view_) view_->RowsChanged();
}

void ResultTable::Refresh() {
  if (view_) view_->RowsChanging();
  // Reordered too, since sort keys such as marks, sizes and times may have changed.
  Order();
  MakeRows();
  if (view_) view_->RowsChanged();
}

void ResultTable::MarksChanged() {
  if (!view_) return;
  // Rows stay as they are; every group is reported, as any group's marks may have changed.
  for (std::size_t g = 0; g < model_.GroupCount(); ++g) view_->GroupChanged(g);
}

void ResultTable::SetPathFilter(const std::string& text) {
  // The same text again leaves the rows, and the view's place in them, alone.
  if (text == model_.PathFilter()) return;
  if (view_) view_->RowsChanging();
  model_.SetPathFilter(text);
  MakeRows();
  if (view_) view_->RowsChanged();
}

void ResultTable::SortBy(std::optional<ResultColumn> column, bool ascending) {
  if (view_) view_->RowsChanging();
  sortColumn_ = column;
  ascending_ = ascending;
  Order();
  MakeRows();
  if (view_) view_->RowsChanged();
}

void ResultTable::SortByClick(ResultColumn column) {
  // Clicking the sorted column again flips the direction; another column starts ascending.
  SortBy(column, sortColumn_ == column ? !ascending_ : true);
}

std::string ResultTable::Tick(std::size_t member, bool mark) {
  // A member already as asked gives no refusal and no view update.
  if (model_.IsMarked(member) == mark) return {};
  const ResultsModel::Refusal refusal = model_.SetMarked(member, mark);
  // A refused mark is shown too: the box the user ticked goes back.
  if (view_) view_->GroupChanged(model_.GroupOfMember(member));
  return refusal == ResultsModel::Refusal::None ? std::string() : model_.RefusalText(refusal, member);
}

std::string ResultTable::TickAll(const std::vector<ResultRow>& rows) {
  std::vector<std::size_t> members;
  for (const ResultRow& row : rows)
    if (!row.group) members.push_back(row.index);
  // If any listed member is unmarked, every listed member is marked; only when all are marked are
  // they all unmarked.
  const bool mark = std::any_of(members.begin(), members.end(), [this](std::size_t m) { return !model_.IsMarked(m); });
  std::string first;
  std::size_t refused = 0;
  for (const std::size_t member : members) {
    const std::string why = Tick(member, mark);
    if (why.empty()) continue;
    // Only the first refusal's reason is kept; with 3 refusals the text ends " (2 others were
    // refused too.)".
    if (refused++ == 0) first = why;
  }
  if (refused > 1) first += " (" + std::to_string(refused - 1) + (refused == 2 ? " other was" : " others were") +
                            " refused too.)";
  return first;
}

void ResultTable::Order() {
  const ResultGroups& groups = model_.Groups();
  order_.resize(groups.members.size());
  rowOf_.resize(groups.members.size());
  for (std::size_t g = 0; g < groups.GroupCount(); ++g) {
    // A group's members take positions starts[g] up to starts[g + 1]; iota puts them in the
    // groups' own order before any sort.
    const auto first = order_.begin() + static_cast<std::ptrdiff_t>(groups.starts[g]);
    const auto last = order_.begin() + static_cast<std::ptrdiff_t>(groups.starts[g + 1]);
    std::iota(first, last, groups.starts[g]);
    if (sortColumn_) {
      const ResultColumn column = *sortColumn_;
      const std::size_t keeper = model_.KeeperOf(g);
      // A stable sort leaves members equal under the column in the groups' order.
      std::stable_sort(first, last, [&](std::size_t a, std::size_t b) {
        // Under Content the kept patch comes first in either direction, since only `a` being the
        // keeper answers true.
        if (column == ResultColumn::Content && (a == keeper || b == keeper)) return a == keeper && b != keeper;
        const int order = Compare(a, b, column);
        return ascending_ ? order < 0 : order > 0;
      });
    }
    // rowOf_ maps a member back to its row within the group.
    for (std::size_t r = 0; r < groups.GroupSize(g); ++r) rowOf_[order_[groups.starts[g] + r]] = r;
  }
}

void ResultTable::MakeRows() {
  rows_.clear();
  // A hidden group keeps -1 as its flat row.
  flatRowOfGroup_.assign(model_.GroupCount(), -1);
  for (const int g : model_.ShownGroups()) {
    const auto group = static_cast<std::size_t>(g);
    flatRowOfGroup_[group] = static_cast<int>(rows_.size());
    rows_.push_back({true, group});
    // A shown group lists every member, in the order MemberAt gives.
    for (std::size_t r = 0; r < model_.Groups().GroupSize(group); ++r) rows_.push_back({false, MemberAt(group, r)});
  }
}

int ResultTable::Compare(std::size_t a, std::size_t b, ResultColumn column) const {
  const ResultGroups& groups = model_.Groups();
  // Names as the file managers sort them: without regard to letter case,
  // and by their bytes where they differ only in it.
  const auto text = [this](const std::string& x, const std::string& y) {
    // Case-folded names decide first; byte order breaks ties, so two names differing only in case
    // still have a fixed order.
    const int folded = Ordering(model_.Folded(x), model_.Folded(y));
    return folded != 0 ? folded : Ordering(x, y);
  };
  switch (column) {
    case ResultColumn::Patch: return text(FileNameOf(groups.members[a]), FileNameOf(groups.members[b]));
    case ResultColumn::Folder: return text(FolderOf(groups.members[a]), FolderOf(groups.members[b]));
    // Unmarked sorts before marked when ascending.
    case ResultColumn::Keep: return Ordering(model_.IsMarked(a), model_.IsMarked(b));
    case ResultColumn::Size: return Ordering(model_.InfoOf(a).size, model_.InfoOf(b).size);
    case ResultColumn::Modified: return Ordering(model_.InfoOf(a).modifiedNs, model_.InfoOf(b).modifiedNs);
    case ResultColumn::Content:
      return Ordering(static_cast<int>(model_.ContentOf(a)), static_cast<int>(model_.ContentOf(b)));
    case ResultColumn::Report:
      // In out.txt every member of a group is listed alike; the distance
      // is what tells similar patches apart.
      if (!groups.similar) return 0;
      return Ordering(model_.DistanceToKept(a), model_.DistanceToKept(b));
  }
  return 0;
}

std::string ResultTable::Heading(ResultColumn column) const {
  switch (column) {
    case ResultColumn::Patch: return "Group / patch (checked: to move)";
    case ResultColumn::Folder: return "Folder";
    case ResultColumn::Keep: return "Keep";
    case ResultColumn::Size: return "Size";
    case ResultColumn::Modified: return "Modified";
    case ResultColumn::Content: return Similar() ? "Since the search" : "Same as kept";
    case ResultColumn::Report: return Similar() ? "Lines from the kept" : "In out.txt";
  }
  return {};
}

std::string ResultTable::Text(ResultRow row, ResultColumn column) const {
  return row.group ? GroupText(row.index, column) : MemberText(row.index, column);
}

std::string ResultTable::GroupText(std::size_t group, ResultColumn column) const {
  // A group row is named by the patch it keeps.
  const std::string& keeper = model_.Groups().members[model_.KeeperOf(group)];
  switch (column) {
    case ResultColumn::Patch:
      return std::to_string(model_.Groups().GroupSize(group)) + " patches: " + model_.VisibleText(FileNameOf(keeper));
    case ResultColumn::Folder: return model_.VisibleText(FolderOf(keeper));
    case ResultColumn::Keep: return model_.GroupMarksText(group);
    case ResultColumn::Content:
      return model_.Groups().allComparedMissing[group] ? "no compared section in any of them" : std::string();
    default: return {};
  }
}

std::string ResultTable::MemberText(std::size_t member, ResultColumn column) const {
  const std::string& path = model_.Groups().members[member];
  switch (column) {
    case ResultColumn::Patch: return model_.VisibleText(FileNameOf(path));
    case ResultColumn::Folder: return model_.VisibleText(FolderOf(path));
    case ResultColumn::Keep: return model_.KeepText(member);
    case ResultColumn::Size: return model_.SizeColumnText(member);
    case ResultColumn::Modified:
      return model_.InfoOf(member).exists ? ModifiedText(model_.InfoOf(member).modifiedNs) : std::string();
    case ResultColumn::Content: return model_.ContentText(member);
    case ResultColumn::Report: return ReportText(member);
  }
  return {};
}

std::string ResultTable::ReportText(std::size_t member) const {
  if (Similar()) return model_.DistanceText(member);
  const ResultGroups& groups = model_.Groups();
  const std::size_t group = model_.GroupOfMember(member);
  const std::size_t size = groups.GroupSize(group);
  // A group of 3 reads "listed with 2 others".
  if (!groups.fast) return size == 2 ? "listed with 1 other" : "listed with " + std::to_string(size - 1) + " others";
  // A fast result lists a chain in member order: the last member of the group's range ends it, and
  // any other names the member after it, whatever order the table shows.
  if (member + 1 == groups.starts[group + 1]) return "last of its chain";
  return "next: " + model_.VisibleText(groups.members[member + 1]);
}

std::string ResultTable::Tip(ResultRow row, ResultColumn column) const {
  const ResultGroups& groups = model_.Groups();
  if (row.group) {
    const std::size_t size = groups.GroupSize(row.index);
    const std::string keeper = model_.VisibleText(groups.members[model_.KeeperOf(row.index)]);
    // A group with no compared section says so first, whether the patches are similar or
    // duplicates.
    if (groups.allComparedMissing[row.index])
      return "None of these " + std::to_string(size) +
             " patches has any of the compared sections: they match only because there was nothing to compare. "
             "Mark by rule leaves such groups alone unless told otherwise.";
    if (Similar())
      return "A group of " + std::to_string(size) + " similar patches, each within " +
             LinesText(groups.similarLines) + " of another, named by the patch it keeps: " + keeper;
    return "A group of " + std::to_string(size) + " patches that duplicate one another, named by the patch it keeps: " +
           keeper;
  }
  if (column == ResultColumn::Content && Similar())
    return "\"as the search read it\": the same bytes as when the search read it, so it can be moved; \"changed "
           "since the search\": its bytes are no longer those the search compared, and it stays";
  if (column == ResultColumn::Report && Similar())
    return "How many lines of the compared sections are changed, added or removed from the patch the group keeps "
           "to this one; a copy is named with the version it copies";
  if (column == ResultColumn::Content)
    return "\"identical file\": the same bytes as the patch the group keeps; \"same sound\": the same compared "
           "sections, other bytes (names, notes or the header differ); \"changed since the search\": it differs "
           "from the kept patch now, and stays";
  // The whole path, which the cells show in parts and may cut short.
  return model_.VisibleText(groups.members[row.index]);
}

std::pair<std::size_t, std::size_t> ResultTable::ComparedFor(ResultRow row) {
  std::size_t group = row.index;
  if (!row.group) {
    // What is on the disk now: a member edited since the search no longer
    // passes for a duplicate.
    group = model_.GroupOfMember(row.index);
    // Rechecked from the disk before comparing, and the group redrawn, since the recheck may
    // change what the row shows.
    model_.Recheck(row.index);
    if (view_) view_->GroupChanged(group);
  }
  const std::size_t keeper = model_.KeeperOf(group);
  // A group row, or the kept patch's own row, is compared with the member ComparedWith names; any
  // other member with itself.
  const std::size_t other = row.group || row.index == keeper ? model_.ComparedWith(keeper) : row.index;
  return {keeper, other};
}

std::string ResultTable::ComparisonFor(ResultRow row) {
  const auto [kept, other] = ComparedFor(row);
  // Not const: ComparedFor rechecks the member and updates the view.
  return ComparisonText(model_.Groups().members[kept], model_.Groups().members[other], model_.Sections());
}

}  // namespace pchdupes::app
