#include "result_tabs.h"

#include <algorithm>

namespace pchdupes::app {

ResultTabs::ResultTabs(const ResultsModel& duplicates, const ResultsModel& similar)
    : duplicates_(duplicates), similar_(similar) {}

void ResultTabs::SetResult(const SearchResult& duplicates, const SearchResult& similar) {
  fast_ = duplicates.fast;
  aborted_ = duplicates.aborted;
  outdated_ = duplicates.outdated;
  similarAborted_ = similar.aborted;
  similarOutdated_ = similar.outdated;
  errors_ = duplicates.errors.size();
  unreadableFolders_ = duplicates.unreadableFolders.size();
  Refresh();
}

void ResultTabs::Refresh() {
  if (!view_) return;
  const std::vector<ResultTab> tabs = Tabs();
  std::vector<std::string> titles;
  for (const ResultTab tab : tabs) titles.push_back(Title(tab));
  view_->ShowTabs(tabs, titles);
}

std::vector<ResultTab> ResultTabs::Tabs() const {
  // A later search that did not look for variants leaves their tab while
  // its Undo can still put back the ones moved from an earlier one.
  if (similar_.Groups().similarLines > 0 || similar_.CanUndo())
    return {ResultTab::Duplicates, ResultTab::Similar, ResultTab::Errors};
  return {ResultTab::Duplicates, ResultTab::Errors};
}

std::string ResultTabs::Title(ResultTab tab) const {
  switch (tab) {
    case ResultTab::Duplicates: return "Duplicates (" + std::to_string(duplicates_.GroupCount()) + ")";
    case ResultTab::Similar: return "Similar (" + std::to_string(similar_.GroupCount()) + ")";
    case ResultTab::Errors: return "Errors (" + std::to_string(errors_ + unreadableFolders_) + ")";
  }
  return {};
}

ResultTab ResultTabs::First() const {
  if (duplicates_.GroupCount() > 0) return ResultTab::Duplicates;
  // Variants and nothing else: they are what there is to see.
  if (similar_.GroupCount() > 0) return ResultTab::Similar;
  return errors_ + unreadableFolders_ > 0 ? ResultTab::Errors : ResultTab::Duplicates;
}

std::string ResultTabs::ModeText(ResultTab tab) const {
  switch (tab) {
    case ResultTab::Duplicates: return app::ModeText(fast_, aborted_, outdated_, duplicates_.GroupCount());
    case ResultTab::Errors:
      return "These files could not be read as patches and took no part in the comparison. errors.txt lists them "
             "too.";
    case ResultTab::Similar: break;
  }
  const std::size_t limit = similar_.Groups().similarLines;
  if (limit == 0)
    return "The last search did not look for similar patches. Undo puts back those moved from an earlier one.";
  if (similarOutdated_) return "The patch list has changed since the search. Search again to see its similar patches.";
  std::string text = "Variants: each patch here is within " + std::string(limit == 1 ? "1 line" : std::to_string(limit) + " lines") +
                     " (changed, added or removed) of another in its group, on the compared sections. \"Lines from "
                     "the kept\" is each member's distance to the patch its group keeps; a copy is named with its "
                     "version. Mark by rule (the newest first) or by hand the ones to move: each is checked right "
                     "before it moves to be still the file the search read.";
  if (similar_.GroupCount() == 0) text += " No similar patches were found.";
  if (similarAborted_) text = "The search was stopped before it finished; the list may be incomplete. " + text;
  return text;
}

std::string ResultTabs::TotalsText() const {
  const ResultGroups& groups = duplicates_.Groups();
  // Both lists lose what either moves away. A list whose own undo came
  // between the other list's move and its undo cannot take that undo's
  // patches back, and counts too few, never too many.
  const std::size_t patches = std::max(groups.patches, similar_.Groups().patches);
  return app::TotalsText(patches, groups.GroupCount(), groups.members.size(), errors_, unreadableFolders_);
}

}  // namespace pchdupes::app
