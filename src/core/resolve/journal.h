// The journal of a resolve: a file of JSON lines, each on the disk before the
// step it records is taken, so that everything a resolve moved can be put
// back, however the resolve ended (power loss, Ctrl-C, a full disk).
//
// The first line says what the resolve did; then, for each move, a "move"
// line before it is made and a "moved" (or "not-moved") line after it, and a
// line for each folder the resolve made in the target or removed from the
// collection once its moves had emptied it; an undo adds an "undone" line
// for each entry it has put back, so that an undo cut short can run again.
//
// An import's journal has the same shape: its header says "import" and
// names the pack, and each of its steps is a "copy" line, a copy from the
// pack into the import folder, which an undo removes again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace pchdupes {

inline constexpr int kJournalVersion = 1;

struct TJournalHeader {
  bool trash = false;   // the Trash, or else `folder`
  bool import = false;  // copies from `pack` into `folder`, which lies in the library `root`
  std::string folder;
  std::string root;     // the root of the search, which the paths in `folder` are relative to
  std::string pack;     // an import's
  std::vector<std::string> sections;  // section words
  std::string report;   // what the plan came from, if anything
  std::string started;  // UTC, ISO 8601
};

// One move, as known before it is made.
struct TJournalMove {
  std::uint64_t number = 0;  // from 1, in the order of the moves
  bool copy = false;         // an import's copy: `from` stays, `to` is new
  std::string from;
  std::string to;            // empty for the Trash, until it has moved
  bool trash = false;
  platform::EntryKind kind = platform::EntryKind::File;  // File or Link
  std::uint64_t size = 0;
  std::string contentHash;   // of the file's bytes (a link: of what it leads to)
  std::string linkTarget;    // a link's text
  std::uint64_t device = 0;  // of the entry itself, by which the Trash is searched
  std::uint64_t inode = 0;
  std::string time;
  // The name of the copy beside `to` while it is written, when the move
  // crosses file systems (PartNameFor the name of `to`).
  std::string part;
};

// A move and what came of it, as read back.
struct TJournalEntry {
  TJournalMove move;
  enum class State { Intended, Moved, NotMoved, Undone } state = State::Intended;
  std::string trashInfo;  // the Trash's info file, once moved there
};

class TJournalWriter {
public:
  // A new journal, which must not exist yet. Throws EInOutError.
  static TJournalWriter Create(const std::string& path, const TJournalHeader& header);
  // An existing journal, to record an undo in. Throws EInOutError.
  static TJournalWriter Reopen(const std::string& path);

  // Each call is one write; all throw EInOutError, and then nothing of that
  // call is in the journal. Intend is on the disk when it returns.
  void Intend(const std::vector<TJournalMove>& moves);
  struct Outcome {
    std::uint64_t number;
    bool moved;
    std::string to;         // where it went, when moved
    std::string trashInfo;  // for the Trash
    std::string reason;     // why not, when not moved
  };
  void Record(const std::vector<Outcome>& outcomes);
  void Undone(const std::vector<std::uint64_t>& numbers);
  // Folders the resolve made in the target, and folders of the collection
  // it removed once its moves had left them empty.
  void Folders(const std::vector<std::string>& made, const std::vector<std::string>& removed);

  const std::string& Path() const { return log_.Path(); }
  bool OthersCanWrite() const { return log_.OthersCanWrite(); }

private:
  explicit TJournalWriter(platform::DurableLog log, bool copies = false) : log_(std::move(log)), copies_(copies) {}
  platform::DurableLog log_;
  bool copies_;  // an import's: its outcomes are copies, not moves
};

struct TJournalContents {
  TJournalHeader header;
  std::vector<TJournalEntry> entries;  // in the order of their numbers
  std::vector<std::string> madeFolders;     // in the target, in the order made
  std::vector<std::string> removedFolders;  // of the collection, in the order removed
  bool headerDamaged = false;
  // Lines that could not be read (a last line cut short by a power loss,
  // say), by their line numbers.
  std::vector<std::string> problems;
};

// Reads a journal. Throws EInOutError when it cannot be read, and
// std::invalid_argument when it is not a journal of ours.
TJournalContents ReadJournal(const std::string& path);

// A new journal's name beside `reportPath` (its stem, "journal-", the time),
// or in `folder` when no report is given; one that does not exist yet.
// `what` names the journal's kind in it ("journal", "import-journal").
std::string NewJournalPath(const std::string& folder, const std::string& reportPath,
                           std::string_view what = "journal");

// The current time, UTC, in ISO 8601 ("2026-12-16T06:15:00Z").
std::string UtcTimestamp();

// The name of the copy of `name` while a move to another file system
// writes it beside `name`: hidden, and the same every time, so that a move
// cut short is found by a later undo or resolve.
std::string PartNameFor(std::string_view name);

}  // namespace pchdupes
