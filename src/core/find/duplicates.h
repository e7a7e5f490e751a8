// The comparison stage: which patches of a list are duplicates of one another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "find/sorted_list.h"

namespace pchdupes {

// The duplicate groups of a patch list. A group holds, in list order, the
// positions of patches that are all duplicates of one another; groups are in
// the order of their first members, and a patch without a duplicate is in
// no group.
class DuplicateGroups {
public:
  static constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

  std::size_t GroupCount() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  std::span<const std::uint32_t> Group(std::size_t g) const {
    return std::span(members_).subspan(starts_[g], starts_[g + 1] - starts_[g]);
  }
  // The number of patches that have at least one duplicate.
  std::size_t MemberCount() const { return members_.size(); }
  // The group of the patch at `position`, or kNoGroup.
  std::uint32_t GroupOf(std::size_t position) const { return groupOf_.empty() ? kNoGroup : groupOf_[position]; }

private:
  friend DuplicateGroups FindDuplicateGroups(const TPatchList&,
                                             const std::function<void(std::size_t, std::size_t)>&);
  std::vector<std::uint32_t> members_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> groupOf_;
};

// Groups the patches by a fingerprint of the slots in their Filter and
// confirms every member with SameAs, so that the groups are exactly the
// classes of patches that SameAs finds equal. Every patch must carry the same
// Filter. `poll` is called now and then with the pair in hand (a patch and
// the one it is checked against) and may throw to stop the work.
DuplicateGroups FindDuplicateGroups(const TPatchList& patches,
                                    const std::function<void(std::size_t, std::size_t)>& poll);

}  // namespace pchdupes
