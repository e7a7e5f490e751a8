// Putting back what a resolve moved, from its journal, the last move first.
// An entry is put back only when what lies where it went is still the file
// that was moved (the same bytes, or the same link), and never over a file
// that has since appeared at its old place. An undo that was cut short can
// run again: what is back already is recognised and left alone.
//
// A journal is read from the disk, so it is checked, never obeyed: one that
// another user can write is refused whole, and an undo acts only inside the
// root and the target folder its header names (or the Trash's own records),
// each reached one name at a time without following a link. A move that a
// crash cut short is finished or taken back: a copy left under its part name
// is removed, and a patch found in both places is kept once, in its own.
//
// An import's journal is undone the other way round: each copy it made is
// removed while it still holds the bytes copied (one changed since stays),
// and then the folders the import made, when they are empty; a copy outside
// the import folder its header names is refused.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/search_observer.h"

namespace pchdupes {

struct TUndoEntryResult {
  // For an import's copy: removed, gone already, or left.
  enum class Outcome { Restored, AlreadyBack, Refused };
  std::string path;   // the original place; an import's copy
  std::string from;   // where it was moved to, when known; what an import copied
  Outcome outcome = Outcome::Refused;
  std::string reason;  // why it was not put back
};

struct TUndoResult {
  std::vector<TUndoEntryResult> entries;  // the last move first
  // Lines of the journal that could not be read, and a journal that could
  // not be written to.
  std::vector<std::string> problems;
  // What the undo tidied besides: copies that a move cut short left, and
  // second copies of a patch found in both places.
  std::vector<std::string> notes;
  bool stopped = false;
  bool import = false;  // the journal of an import: its entries are copies
  std::size_t undoneBefore = 0;  // moves an earlier undo put back

  std::size_t Count(TUndoEntryResult::Outcome outcome) const;
  bool Complete() const { return !stopped && problems.empty() && Count(TUndoEntryResult::Outcome::Refused) == 0; }
};

// Undoes the journal's moves (or an import's copies) that are not undone
// yet, recording each in the journal as it is done. Throws EInOutError or std::invalid_argument when
// the journal cannot be read or opened for writing.
TUndoResult Undo(const std::string& journalPath, SearchObserver* observer, const std::atomic<bool>& stop);

}  // namespace pchdupes
