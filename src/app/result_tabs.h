// The tabs of a Results window without a toolkit: which there are for a
// result, their titles with their counts, which one opens first, and the
// line at the top of each that says what its list is. Both windows show
// what it says and tell it when the lists change.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "results_model.h"
#include "search_result.h"

namespace pchdupes::app {

enum class ResultTab { Duplicates, Similar, Errors };

class ResultTabsView {
public:
  virtual ~ResultTabsView() = default;
  // The tabs as they are now, in their order, each with its title; no
  // title of an earlier set may stay on the screen.
  virtual void ShowTabs(const std::vector<ResultTab>& tabs, const std::vector<std::string>& titles) = 0;
};

class ResultTabs {
public:
  // The models of the duplicates and of the similar patches, which must
  // outlive it.
  ResultTabs(const ResultsModel& duplicates, const ResultsModel& similar);

  void SetView(ResultTabsView* view) { view_ = view; }
  // A new result: how it was found and what failed (the groups are the
  // models', already set). The tabs are shown again.
  void SetResult(const SearchResult& duplicates, const SearchResult& similar);
  // The lists changed (a move or an undo): the tabs and their counts again.
  void Refresh();

  // Duplicates, Similar when the search looked for similar patches or the
  // similar patches' Undo can still put some back, Errors.
  std::vector<ResultTab> Tabs() const;
  // "Duplicates (N)", "Similar (N)", "Errors (N)".
  std::string Title(ResultTab tab) const;
  // The tab a new result opens on: the one with something to see.
  ResultTab First() const;
  // The line above a tab's list.
  std::string ModeText(ResultTab tab) const;
  // The totals below the tabs (TotalsText).
  std::string TotalsText() const;

private:
  const ResultsModel& duplicates_;
  const ResultsModel& similar_;
  ResultTabsView* view_ = nullptr;
  bool fast_ = false;
  bool aborted_ = false;
  bool outdated_ = false;
  bool similarAborted_ = false;
  bool similarOutdated_ = false;
  std::size_t errors_ = 0;
  std::size_t unreadableFolders_ = 0;
};

}  // namespace pchdupes::app
