#include "resolve/undo.h"

#include <algorithm>
#include <chrono>

#include "find/errors.h"
#include "find/walk.h"
#include "platform/platform.h"
#include "resolve/journal.h"

namespace pchdupes {

namespace {

using Outcome = TUndoEntryResult::Outcome;

// Whether the entry at `path` is the one the journal says was moved: the
// same kind and the same bytes, or for a link the same text.
bool IsTheMovedEntry(const std::string& path, const TJournalMove& move) {
  const platform::FileStatus status = platform::LinkStatus(path);
  if (!status.exists) return false;
  try {
    if (move.kind == platform::EntryKind::Link)
      return status.kind == platform::EntryKind::Link && platform::ReadLink(path) == move.linkTarget;
    if (status.kind != platform::EntryKind::File || status.size != move.size) return false;
    const platform::FileContents contents = platform::ReadWholeFile(path, platform::EntryKind::File);
    return ContentHash(std::string_view(contents.data.get(), contents.size)) == move.contentHash;
  } catch (const EInOutError&) {
    return false;
  }
}

TUndoEntryResult UndoOne(const TJournalEntry& entry) {
  const TJournalMove& move = entry.move;
  TUndoEntryResult result;
  result.path = move.from;
  platform::TrashedEntry trashed{move.to, entry.trashInfo};
  if (move.trash && trashed.path.empty()) {
    // Moved, or perhaps not, before the journal was told where.
    if (std::optional<platform::TrashedEntry> found = platform::FindInTrash(move.from, move.device, move.inode))
      trashed = *found;
  }
  result.from = trashed.path;

  if (trashed.path.empty() || !IsTheMovedEntry(trashed.path, move)) {
    if (IsTheMovedEntry(move.from, move)) {
      result.outcome = Outcome::AlreadyBack;
    } else if (!trashed.path.empty() && platform::LinkStatus(trashed.path).exists) {
      result.reason = trashed.path + " is no longer the file that was moved there; it was left as it is";
    } else if (move.trash && trashed.path.empty()) {
      // Nothing was deleted: it went to the Trash, only not where it can be
      // told apart from everything else there.
      result.reason = "it cannot be found in " + std::string(platform::kTrashName) +
                      ", where it went (it was not deleted): put it back from there";
    } else {
      result.reason = "it is neither where it was moved to" +
                      (trashed.path.empty() ? std::string() : " (" + trashed.path + ")") + " nor back in its place";
    }
    return result;
  }
  if (platform::LinkStatus(move.from).exists) {
    result.reason = "a file has appeared in its place since; the moved one stays at " + trashed.path;
    return result;
  }
  try {
    platform::MakeDirectories(ParentFolder(move.from));
    const bool back = move.trash ? platform::RestoreFromTrash(trashed, move.from)
                                 : platform::MoveEntry(trashed.path, move.from);
    if (back)
      result.outcome = Outcome::Restored;
    else
      result.reason = "a file has appeared in its place since; the moved one stays at " + trashed.path;
  } catch (const std::exception& e) {
    result.reason = e.what();
  }
  return result;
}

}  // namespace

std::size_t TUndoResult::Count(TUndoEntryResult::Outcome outcome) const {
  return static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [&](const TUndoEntryResult& e) { return e.outcome == outcome; }));
}

TUndoResult Undo(const std::string& journalPath, SearchObserver* observer, const std::atomic<bool>& stop) {
  const TJournalContents contents = ReadJournal(journalPath);
  TJournalWriter journal = TJournalWriter::Reopen(journalPath);
  SearchObserver silent;
  SearchObserver& watcher = observer ? *observer : silent;
  TUndoResult result;
  result.problems = contents.problems;
  std::vector<const TJournalEntry*> toUndo;
  for (const TJournalEntry& entry : contents.entries) {
    if (entry.state == TJournalEntry::State::Intended || entry.state == TJournalEntry::State::Moved)
      toUndo.push_back(&entry);
    result.undoneBefore += entry.state == TJournalEntry::State::Undone;
  }

  SearchProgress progress{SearchPhase::Undoing, 0, 0, 0, toUndo.size()};
  // The phase first, so that no count of a search is shown with the status.
  watcher.Progress(progress);
  watcher.Status("Putting back what was moved ...");
  auto lastShown = std::chrono::steady_clock::now();
  // "undone" lines go in batches, and a journal that cannot take them
  // (a full disk) does not hold the undo up: they only spare a later undo
  // the look at what is back already.
  std::vector<std::uint64_t> undone;
  bool canRecord = true;
  auto recordUndone = [&] {
    if (undone.empty() || !canRecord) return;
    try {
      journal.Undone(undone);
    } catch (const EInOutError& e) {
      result.problems.push_back(std::string(e.what()) + "; the undo went on without noting what it put back");
      canRecord = false;
    }
    undone.clear();
  };
  for (auto it = toUndo.rbegin(); it != toUndo.rend(); ++it) {
    if (stop.load(std::memory_order_relaxed)) {
      result.stopped = true;
      break;
    }
    const TJournalEntry& entry = **it;
    TUndoEntryResult one = UndoOne(entry);
    if (one.outcome != Outcome::Refused) undone.push_back(entry.move.number);
    // A move that never happened (the resolve stopped between its journal
    // line and the move) needs no word to the user.
    const bool neverMoved = one.outcome == Outcome::AlreadyBack && entry.state == TJournalEntry::State::Intended;
    if (!neverMoved) result.entries.push_back(std::move(one));
    if (undone.size() >= 256) recordUndone();
    ++progress.done;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown > std::chrono::milliseconds(500)) {
      watcher.Pair(entry.move.from, "");
      watcher.Progress(progress);
      watcher.KeepResponsive();
      lastShown = now;
    }
  }
  recordUndone();
  watcher.Pair("", "");
  return result;
}

}  // namespace pchdupes
