/*
 * Builds an ActionEnd from a list of reasons. The count picks the singular headline or a numbered
 * plural one, and at most kListedProblems reasons are copied into the list.
 */
#include "action_end.h"

#include <algorithm>
#include <utility>

namespace pchdupes::app {

ActionEnd ActionEndOf(std::string title, std::string status, const std::vector<std::string>& problems,
                      const std::string& one, const std::string& many) {
  ActionEnd end;
  end.title = std::move(title);
  end.status = std::move(status);
  end.problems = problems.size();
  end.headline = end.problems == 1 ? one : std::to_string(end.problems) + " " + many;
  const std::size_t listed = std::min(end.problems, kListedProblems);
  end.listed.assign(problems.begin(), problems.begin() + static_cast<std::ptrdiff_t>(listed));
  // With 25 problems, 20 reasons are listed and a last line reads "... and 5 more."; with 20 or
  // fewer, no such line is added.
  if (end.problems > listed) end.listed.push_back("... and " + std::to_string(end.problems - listed) + " more.");
  return end;
}

}  // namespace pchdupes::app
