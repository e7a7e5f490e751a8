// Acting on a plan: every patch planned to go is checked right before it is
// moved, the move is in the journal before it happens, and a patch that
// fails a check stays where it is, with the reason. Nothing is ever deleted.
//
// The checks: the member and the kept patch are read again from the disk
// and must still be duplicates on the run's sections (the same SameAs test),
// or, in a group of similar patches, the member must still hold the bytes
// the search read;
// neither may have vanished or changed kind since the plan; and the member
// must not be a file the kept patch needs: the kept patch itself under
// another name (a hard link), or a file that a kept link leads to. A member
// that is a link is moved as the link itself.
//
// Every member is reached from the root folder one name at a time, and
// every destination from the target folder, never through a link; a member
// is checked through the descriptor it is moved by. A folder of the
// collection that the moves leave empty is removed, and the folders made in
// the target are journalled, so that undo can make the one and remove the
// other again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/search_observer.h"
#include "platform/held_entries.h"
#include "read/section_set.h"
#include "resolve/journal.h"
#include "resolve/resolve_plan.h"

namespace pchdupes {

// A target folder held from the moment it was chosen: the nearest folder
// of its path that exists then, opened as the user named it, and the names
// below it still to make, which are made and opened without following a
// link. Whatever the path becomes later, the moves go there.
struct TTargetHold {
  platform::HeldFolder existing;
  std::string missing;  // names joined by separators; empty when the folder exists
};

// Holds `folder`, an absolute path. Throws EInOutError.
std::shared_ptr<const TTargetHold> HoldTargetFolder(const std::string& folder);

struct TResolveTarget {
  bool trash = true;   // the desktop Trash, or else `folder`
  std::string folder;  // each member goes to its path below the root, below this folder
  // `folder` as held when it was chosen; when empty, as it is when the
  // resolve starts.
  std::shared_ptr<const TTargetHold> hold{};
};

struct TResolveContext {
  std::string root;        // of the search; the paths of the plan begin with it
  TSectionSet sections;    // of the search
};

struct TMemberResult {
  enum class Outcome { Moved, Skipped };
  std::string path;
  Outcome outcome = Outcome::Skipped;
  std::string reason;       // why it was skipped
  std::string destination;  // where it went
  std::uint64_t size = 0;
};

struct TResolveResult {
  std::vector<TMemberResult> members;  // every member planned to move, in plan order
  bool stopped = false;                // the stop flag ended it early
  std::string failure;                 // what ended it early otherwise (the journal could not be written)
  std::size_t notTried = 0;            // planned moves the failure or the stop left untried (not in `members`)

  std::size_t MovedCount() const;
  std::size_t SkippedCount() const;
  std::uint64_t MovedBytes() const;
  // Whether every planned move was made.
  bool Complete() const { return !stopped && failure.empty() && SkippedCount() == 0 && notTried == 0; }
};

// Carries out the plan into the journal, which must be new. The members are
// checked a batch at a time, on every core, then the batch is journalled and
// moved. The observer, when given, sees the status, the member in hand and
// the progress; `stop` is looked at between the checks: then the moves made
// so far are all in the journal, and the rest are not made (and not listed).
TResolveResult Resolve(const TResolvePlan& plan, const TResolveTarget& target, const TResolveContext& context,
                       TJournalWriter& journal, SearchObserver* observer, const std::atomic<bool>& stop);

// The digest (DigestText) of the bytes a path holds now, following links;
// empty when it cannot be read.
std::string CurrentDigest(const std::string& path);

// Whether two entries hold the very same bytes (following links). False
// when either cannot be read.
bool IdenticalFiles(const std::string& a, const std::string& b);

}  // namespace pchdupes
