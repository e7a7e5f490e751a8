#include "resolve/undo.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "base/digest.h"
#include "base/errors.h"
#include "base/paths.h"
#include "platform/held_entries.h"
#include "platform/files.h"
#include "platform/trash.h"
#include "resolve/journal.h"
#include "resolve/places.h"
#include "resolve/resolve_plan.h"

namespace pchdupes {

namespace {

using Outcome = TUndoEntryResult::Outcome;

// What an undo may touch: the root the journal names and the folder the
// moves went to, both held.
struct Scope {
  std::string root;
  std::string folder;  // empty for a journal of the Trash
  platform::HeldFolder rootHeld;
  platform::HeldFolder folderHeld;
};

// An entry held, and whether it is the one the journal says was moved: the
// same kind and the same bytes, or for a link the same text.
struct Looked {
  std::optional<platform::HeldEntry> entry;
  platform::FileStatus status;  // when its bytes were read
  bool isTheMoved = false;
  std::string bytes;  // a file's, when it is the moved one
};

Looked LookAt(const platform::HeldFolder& folder, const std::string& name, const TJournalMove& move) {
  Looked looked;
  if (!folder.IsOpen()) return looked;
  try {
    looked.entry = platform::OpenEntry(folder, name);
    if (!looked.entry) return looked;
    looked.status = looked.entry->Opened();
    const std::string path = JoinPath(folder.Path(), name);
    if (move.kind == platform::EntryKind::Link) {
      looked.isTheMoved = looked.entry->Kind() == platform::EntryKind::Link &&
                          platform::ReadHeldLink(*looked.entry, path) == move.linkTarget;
      return looked;
    }
    if (looked.entry->Kind() != platform::EntryKind::File || looked.status.size != move.size) return looked;
    const platform::FileContents contents = platform::ReadHeldFile(*looked.entry, path);
    looked.bytes.assign(contents.data.get(), contents.size);
    looked.isTheMoved = DigestText(DigestOf(looked.bytes)) == move.contentHash &&
                        platform::StatusOf(*looked.entry).Unchanged(looked.status);
  } catch (const EInOutError&) {
    looked.isTheMoved = false;
  }
  return looked;
}

// Removes the copy a move cut short left under its part name in `folder`:
// only a regular file that holds the first bytes of the moved file.
void RemoveCutShortCopy(const platform::HeldFolder& folder, const std::string& name, const Looked& whole,
                        TUndoResult& result) {
  if (!folder.IsOpen() || (whole.bytes.empty() && whole.status.size != 0)) return;
  const std::string part = PartNameFor(name);
  if (!platform::StatusAt(folder, part).exists) return;
  std::optional<platform::HeldEntry> copy;
  if (IsCutShortCopyOf(folder, part, whole.bytes, copy) && platform::RemoveHeldEntry(folder, part, *copy))
    result.notes.push_back("removed " + JoinPath(folder.Path(), part) + ", a copy that a move cut short left");
  else
    result.notes.push_back(JoinPath(folder.Path(), part) + " is no copy of " + name + "; it was left as it is");
}

// Where the moved entry lies now, as the journal and the Trash tell it.
struct MovedPlace {
  platform::HeldFolder folder;
  std::string name;
  platform::TrashedEntry trashed;  // path: where it lies (also outside the Trash); empty when not known
};

// Finds where the journal's move put the entry. False, with the result's
// reason, when the journal's word on it cannot be trusted; a place that
// cannot be opened is left closed, and the caller tells it.
bool LocateMoved(const TJournalEntry& entry, Scope& scope, MovedPlace& moved, TUndoEntryResult& result) {
  const TJournalMove& move = entry.move;
  moved.trashed = platform::TrashedEntry{move.to, entry.trashInfo};
  platform::TrashedEntry& trashed = moved.trashed;
  if (move.trash) {
    if (trashed.path.empty()) {
      // Moved, or perhaps not, before the journal was told where.
      if (std::optional<platform::TrashedEntry> found = platform::FindInTrash(move.from, move.device, move.inode))
        trashed = *found;
    }
    if (!trashed.path.empty()) {
      if (!platform::IsTrashRecordOf(trashed, move.from, move.device)) {
        result.from = trashed.path;
        result.reason = "the journal gives its place in " + std::string(platform::kTrashName) + " as " + trashed.path +
                        (trashed.infoPath.empty() ? "" : " (" + trashed.infoPath + ")") +
                        ", which is not what " + std::string(platform::kTrashName) +
                        " keeps of it; nothing was done";
        return false;
      }
      try {
        moved.folder = platform::OpenFolder(ParentFolder(trashed.path));
        moved.name = std::string(platform::SplitLastName(trashed.path).second);
      } catch (const EInOutError&) {
        // Not there: told below.
      }
    }
  } else {
    const std::optional<std::string> toBelow = PathBelow(scope.folder, move.to);
    if (!toBelow) {
      result.from = move.to;
      result.reason = "the journal says it went to " + move.to + ", outside the folder it names (" + scope.folder +
                      "); nothing was done";
      return false;
    }
    trashed.path = move.to;
    Place place = Reach(scope.folderHeld, *toBelow);
    moved.folder = std::move(place.folder);
    moved.name = place.name;
  }
  result.from = trashed.path;
  return true;
}

// The moved entry is not where it went: back already, or why it is not put back.
void NotWhereItWent(const TJournalMove& move, const MovedPlace& moved, const Looked& movedLook, const Looked& there,
                    TUndoEntryResult& result) {
  const std::string& at = moved.trashed.path;
  if (there.isTheMoved) {
    result.outcome = Outcome::AlreadyBack;
  } else if (movedLook.entry || (moved.folder.IsOpen() && platform::StatusAt(moved.folder, moved.name).exists)) {
    result.reason = at + " is no longer the file that was moved there; it was left as it is";
  } else if (move.trash && at.empty()) {
    // Nothing was deleted: it went to the Trash, only not where it can be
    // told apart from everything else there.
    result.reason = "it cannot be found in " + std::string(platform::kTrashName) +
                    ", where it went (it was not deleted): put it back from there";
  } else {
    result.reason = "it is neither where it was moved to" + (at.empty() ? std::string() : " (" + at + ")") +
                    " nor back in its place";
  }
}

// Moves the entry back into its free place, making its folder again if it
// was removed.
void MoveBack(const TJournalMove& move, Scope& scope, MovedPlace& moved, const Looked& movedLook, Place& back,
              TUndoEntryResult& result) {
  const std::string& at = moved.trashed.path;
  try {
    if (!back.folder.IsOpen()) {
      // Its folder was removed once it was empty, or by hand: made again,
      // never through a link.
      std::vector<std::string> made;
      back.folder = platform::MakeFolderBelow(scope.rootHeld, back.folderBelow, made);
    }
    switch (platform::MoveHeldEntry(*movedLook.entry, movedLook.status,
                                    platform::HeldMove{moved.folder, moved.name, back.folder, back.name,
                                                       PartNameFor(back.name)})) {
      case platform::MoveOutcome::Moved:
        if (move.trash) platform::RemoveTrashInfo(moved.trashed);
        result.outcome = Outcome::Restored;
        break;
      case platform::MoveOutcome::Taken:
        result.reason = "a file has appeared in its place since; the moved one stays at " + at;
        break;
      case platform::MoveOutcome::Changed:
        result.reason = "it changed while it was put back; it stays at " + at;
        break;
    }
  } catch (const platform::ELinkInPath& e) {
    result.reason = std::string("its folder's path now passes through a link or what is no folder: ") + e.what();
  } catch (const std::exception& e) {
    result.reason = e.what();
  }
}

TUndoEntryResult UndoOne(const TJournalEntry& entry, Scope& scope, TUndoResult& undo) {
  const TJournalMove& move = entry.move;
  TUndoEntryResult result;
  result.path = move.from;
  const std::optional<std::string> fromBelow = PathBelow(scope.root, move.from);
  if (!fromBelow) {
    result.reason = "it lies outside the root the journal names (" + scope.root + "); nothing was done";
    return result;
  }
  MovedPlace moved;
  if (!LocateMoved(entry, scope, moved, result)) return result;
  const std::string& at = moved.trashed.path;

  Place back = Reach(scope.rootHeld, *fromBelow);
  const Looked movedLook = LookAt(moved.folder, moved.name, move);
  const Looked there = LookAt(back.folder, back.name, move);
  // A copy that the resolve's move (or an earlier undo's) was writing when
  // it was cut short.
  const Looked& whole = movedLook.isTheMoved ? movedLook : there;
  if (whole.isTheMoved && move.kind == platform::EntryKind::File) {
    if (!move.trash) RemoveCutShortCopy(moved.folder, moved.name, whole, undo);
    RemoveCutShortCopy(back.folder, back.name, whole, undo);
  }

  if (!movedLook.isTheMoved) {
    NotWhereItWent(move, moved, movedLook, there, result);
    return result;
  }
  if (there.isTheMoved) {
    // In both places: a move cut short between putting the copy in place
    // and removing the original. It is kept once, in its own place.
    if (platform::RemoveHeldEntry(moved.folder, moved.name, *movedLook.entry)) {
      if (move.trash) platform::RemoveTrashInfo(moved.trashed);
      undo.notes.push_back(move.from + " was in both places, as a move cut short leaves it; the copy at " + at +
                           " was removed");
      result.outcome = Outcome::AlreadyBack;
    } else {
      result.reason = "it is in both places, and the copy at " + at + " could not be removed";
    }
    return result;
  }
  if (there.entry || (back.folder.IsOpen() && platform::StatusAt(back.folder, back.name).exists)) {
    result.reason = "a file has appeared in its place since; the moved one stays at " + at;
    return result;
  }
  MoveBack(move, scope, moved, movedLook, back, result);
  return result;
}

// The folder that every path lies in, by whole names; empty when none do.
std::string CommonFolder(const std::vector<std::string>& paths) {
  std::string common;
  bool first = true;
  for (const std::string& path : paths) {
    const std::string folder = ParentFolder(AbsoluteNormalPath(path, "/"));
    if (first) {
      common = folder;
      first = false;
      continue;
    }
    while (!common.empty() && !IsUnderFolder(folder, common)) {
      const std::string up = ParentFolder(common);
      if (up == common) return up;
      common = up;
    }
  }
  return common;
}

// The root and the folder of a journal whose header is damaged: those that
// every one of its lines agrees on.
void AgreedScope(const TJournalContents& contents, Scope& scope, TUndoResult& result) {
  std::vector<std::string> froms, tos;
  for (const TJournalEntry& entry : contents.entries) {
    froms.push_back(entry.move.from);
    if (!entry.move.trash) tos.push_back(entry.move.to);
  }
  scope.root = CommonFolder(froms);
  scope.folder = CommonFolder(tos);
  result.problems.push_back("so only what lies in " + scope.root +
                            (scope.folder.empty() ? "" : " and was moved into " + scope.folder) +
                            ", as every line of it agrees, is put back");
}

void TidyFolders(const TJournalContents& contents, Scope& scope) {
  // The collection's folders that the moves left empty, made again.
  for (const std::string& folder : contents.removedFolders) {
    const std::optional<std::string> below = PathBelow(scope.root, folder);
    if (!below) continue;
    try {
      std::vector<std::string> made;
      platform::MakeFolderBelow(scope.rootHeld, *below, made);
    } catch (const EInOutError&) {
      // It could not be made; nothing is lost.
    }
  }
  // The target's folders the resolve made, removed once they are empty
  // again: the deepest first.
  if (scope.folder.empty()) return;
  std::vector<std::string> below;
  bool targetMade = false;
  for (const std::string& folder : contents.madeFolders) {
    if (const std::optional<std::string> path = PathBelow(scope.folder, folder))
      below.push_back(*path);
    else
      targetMade = targetMade || AbsoluteNormalPath(folder, "/") == AbsoluteNormalPath(scope.folder, "/");
  }
  std::sort(below.begin(), below.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  below.erase(std::unique(below.begin(), below.end()), below.end());
  bool allGone = true;
  for (const std::string& path : below) {
    const Place place = Reach(scope.folderHeld, path);
    allGone = place.error.empty() && platform::RemoveEmptyFolder(place.folder, place.name) && allGone;
  }
  if (targetMade && allGone) {
    // The folder itself, which the resolve made too; the hold on it goes
    // first (Windows keeps a held folder from being removed).
    scope.folderHeld = platform::HeldFolder();
    try {
      const platform::HeldFolder parent = platform::OpenFolder(ParentFolder(scope.folder));
      platform::RemoveEmptyFolder(parent, platform::SplitLastName(StripTrailingSeparator(scope.folder)).second);
    } catch (const EInOutError&) {
      // Left as an empty folder.
    }
  }
}

// The root and the folder the journal's moves lie in, held open. Throws
// std::invalid_argument when the journal names no absolute ones.
Scope OpenScope(const std::string& journalPath, const TJournalContents& contents, TUndoResult& result) {
  Scope scope;
  scope.root = contents.header.root;
  scope.folder = contents.header.trash ? "" : contents.header.folder;
  if (contents.headerDamaged) AgreedScope(contents, scope, result);
  const bool intoFolder = std::any_of(contents.entries.begin(), contents.entries.end(),
                                      [](const TJournalEntry& entry) { return !entry.move.trash; });
  // A resolve writes both as absolute paths; a relative one would be taken
  // from wherever the undo happens to run.
  if (!platform::IsAbsolutePath(scope.root) || (intoFolder && !platform::IsAbsolutePath(scope.folder)))
    throw std::invalid_argument(journalPath + " names no absolute root or folder the moves went to, so nothing it "
                                              "says is acted on");
  scope.rootHeld = platform::OpenFolder(scope.root);
  if (!scope.folder.empty()) {
    try {
      scope.folderHeld = platform::OpenFolder(scope.folder);
    } catch (const EInOutError& e) {
      // Then nothing is where it went; each entry says so.
      result.problems.push_back(e.what());
    }
  }
  return scope;
}

// The folder an import's copies went to, below the library, held.
struct ImportScope {
  std::string root;
  std::string folder;
  platform::HeldFolder rootHeld;
  platform::HeldFolder folderHeld;
  std::string folderError;  // why the folder cannot be reached; empty when it is gone or held
};

ImportScope OpenImportScope(const std::string& journalPath, const TJournalContents& contents) {
  if (contents.headerDamaged || !contents.header.import)
    throw std::invalid_argument(journalPath + ": its first line, which names the library and the folder of the "
                                              "import, is damaged, so none of its copies is removed");
  ImportScope scope;
  scope.root = contents.header.root;
  scope.folder = contents.header.folder;
  const std::optional<std::string> below = PathBelow(scope.root, scope.folder);
  if (!platform::IsAbsolutePath(scope.root) || !platform::IsAbsolutePath(scope.folder) || !below)
    throw std::invalid_argument(journalPath + " names no absolute library with the import folder inside it, so "
                                              "nothing it says is acted on");
  scope.rootHeld = platform::OpenFolder(scope.root);
  try {
    scope.folderHeld = platform::OpenFolderBelow(scope.rootHeld, *below);
  } catch (const platform::ELinkInPath& e) {
    scope.folderError = std::string("the import folder's path now passes through a link or what is no folder: ") +
                        e.what();
  } catch (const EInOutError& e) {
    // Gone with everything in it: nothing is left to remove.
    if (platform::LinkStatus(scope.folder).exists) scope.folderError = e.what();
  }
  return scope;
}

// Removes the copy a cut-short import left under its part name: a regular
// file that holds the copied bytes, or fewer of them.
void RemoveImportPart(const platform::HeldFolder& folder, const std::string& name, const TJournalMove& copy,
                      TUndoResult& result) {
  const std::string part = PartNameFor(name);
  std::optional<platform::HeldEntry> held;
  try {
    held = platform::OpenEntry(folder, part);
  } catch (const EInOutError&) {
    return;
  }
  if (!held) return;
  const std::string path = JoinPath(folder.Path(), part);
  bool ours = false;
  if (held->Kind() == platform::EntryKind::File && held->Opened().size <= copy.size) {
    try {
      const platform::FileContents contents = platform::ReadHeldFile(*held, path);
      ours = held->Opened().size < copy.size ||
             DigestText(DigestOf(std::string_view(contents.data.get(), contents.size))) == copy.contentHash;
    } catch (const EInOutError&) {
      ours = false;
    }
  }
  if (ours && platform::RemoveHeldEntry(folder, part, *held))
    result.notes.push_back("removed " + path + ", a copy that the import was writing when it was cut short");
  else
    result.notes.push_back(path + " is no copy the import made; it was left as it is");
}

TUndoEntryResult UndoCopy(const TJournalEntry& entry, ImportScope& scope, TUndoResult& undo) {
  const TJournalMove& copy = entry.move;
  TUndoEntryResult result;
  result.path = copy.to;
  result.from = copy.from;
  const std::optional<std::string> below = PathBelow(scope.folder, copy.to);
  if (!copy.copy || !below) {
    result.reason = "it lies outside the import folder the journal names (" + scope.folder + "); nothing was done";
    return result;
  }
  if (!scope.folderHeld.IsOpen()) {
    if (scope.folderError.empty())
      result.outcome = Outcome::AlreadyBack;
    else
      result.reason = scope.folderError;
    return result;
  }
  Place place = Reach(scope.folderHeld, *below);
  if (!place.error.empty()) {
    // Its folder gone: so is the copy.
    if (platform::LinkStatus(ParentFolder(copy.to)).exists)
      result.reason = place.error;
    else
      result.outcome = Outcome::AlreadyBack;
    return result;
  }
  RemoveImportPart(place.folder, place.name, copy, undo);
  std::optional<platform::HeldEntry> held;
  try {
    held = platform::OpenEntry(place.folder, place.name);
  } catch (const EInOutError& e) {
    result.reason = std::string(e.what()) + "; it was left as it is";
    return result;
  }
  if (!held) {
    result.outcome = Outcome::AlreadyBack;
    return result;
  }
  bool same = false;
  if (held->Kind() == platform::EntryKind::File && held->Opened().size == copy.size) {
    try {
      const platform::FileContents contents = platform::ReadHeldFile(*held, copy.to);
      same = DigestText(DigestOf(std::string_view(contents.data.get(), contents.size))) == copy.contentHash &&
             platform::StatusOf(*held).Unchanged(held->Opened());
    } catch (const EInOutError&) {
      same = false;
    }
  }
  if (!same) {
    result.reason = copy.to + " has changed since the import copied it; it was left as it is";
  } else if (platform::RemoveHeldEntry(place.folder, place.name, *held)) {
    platform::SyncFolder(place.folder);
    result.outcome = Outcome::Restored;
  } else {
    result.reason = copy.to + " could not be removed; it was left as it is";
  }
  return result;
}

// The folders the import made, the deepest first, when they are empty: the
// import folder, those in it, and those of the library on the way to it.
void RemoveImportFolders(const TJournalContents& contents, ImportScope& scope) {
  const std::string folder = AbsoluteNormalPath(scope.folder, "/");
  std::vector<std::string> below;
  for (const std::string& made : contents.madeFolders) {
    const std::string normal = AbsoluteNormalPath(made, "/");
    if (!IsUnderFolder(normal, folder) && !IsUnderFolder(folder, normal)) continue;
    if (const std::optional<std::string> path = PathBelow(scope.root, made)) below.push_back(*path);
  }
  std::sort(below.begin(), below.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  below.erase(std::unique(below.begin(), below.end()), below.end());
  // Windows keeps a held folder from being removed.
  scope.folderHeld = platform::HeldFolder();
  for (const std::string& path : below) {
    const Place place = Reach(scope.rootHeld, path);
    if (place.error.empty()) platform::RemoveEmptyFolder(place.folder, place.name);
  }
}

TUndoResult UndoImport(const std::string& journalPath, const TJournalContents& contents, TJournalWriter& journal,
                       SearchObserver& watcher, const std::atomic<bool>& stop) {
  TUndoResult result;
  result.import = true;
  result.problems = contents.problems;
  ImportScope scope = OpenImportScope(journalPath, contents);
  std::vector<const TJournalEntry*> toUndo;
  for (const TJournalEntry& entry : contents.entries) {
    if (entry.state == TJournalEntry::State::Intended || entry.state == TJournalEntry::State::Moved)
      toUndo.push_back(&entry);
    result.undoneBefore += entry.state == TJournalEntry::State::Undone;
  }
  SearchProgress progress{SearchPhase::Undoing, 0, 0, 0, toUndo.size()};
  watcher.Progress(progress);
  watcher.Status("Removing what was imported ...");
  std::vector<std::uint64_t> undone;
  for (auto it = toUndo.rbegin(); it != toUndo.rend(); ++it) {
    if (stop.load(std::memory_order_relaxed)) {
      result.stopped = true;
      break;
    }
    const TJournalEntry& entry = **it;
    TUndoEntryResult one = UndoCopy(entry, scope, result);
    if (one.outcome != Outcome::Refused) undone.push_back(entry.move.number);
    // A copy that was never made (cut short between its journal line and
    // the copy) needs no word to the user.
    const bool neverMade = one.outcome == Outcome::AlreadyBack && entry.state == TJournalEntry::State::Intended;
    if (!neverMade) result.entries.push_back(std::move(one));
    ++progress.done;
    watcher.Progress(progress);
  }
  try {
    journal.Undone(undone);
  } catch (const EInOutError& e) {
    result.problems.push_back(std::string(e.what()) + "; the undo went on without noting what it removed");
  }
  if (!result.stopped) RemoveImportFolders(contents, scope);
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
  // Nothing it says is acted on before this.
  if (journal.OthersCanWrite())
    throw std::invalid_argument(journalPath +
                                " can be written by another user than you, so what it says is not acted on");
  SearchObserver silent;
  SearchObserver& watcher = observer ? *observer : silent;
  if (contents.header.import || std::any_of(contents.entries.begin(), contents.entries.end(),
                                            [](const TJournalEntry& entry) { return entry.move.copy; }))
    return UndoImport(journalPath, contents, journal, watcher, stop);
  TUndoResult result;
  result.problems = contents.problems;
  Scope scope = OpenScope(journalPath, contents, result);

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
    TUndoEntryResult one = UndoOne(entry, scope, result);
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
  if (!result.stopped) TidyFolders(contents, scope);
  watcher.Pair("", "");
  return result;
}

}  // namespace pchdupes
