// Acting on entries through what was checked. A call that takes a path looks
// the path up anew, so a link put in place of a folder between a check and a
// move would send the move somewhere else. Here a folder is opened once and
// held, each name below it is opened from the folder before it without
// following a link, a file is checked through the very descriptor (or
// handle) it is moved by, and a move goes from a held folder to a held
// folder. Whatever is renamed or swapped meanwhile, what was checked is what
// is used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "platform/files.h"

namespace pchdupes::platform {

// A path that passes through a link, or through something that is not a
// folder, where no link is followed. Nothing was done.
// "PATH is a link, which is not followed" or "PATH is not a folder".
class ELinkInPath : public EInOutError {
public:
  ELinkInPath(const std::string& path, bool isLink);
};

// A folder held open. It stays the same folder while it is held, whatever
// becomes of the path it was opened by (on Windows the path cannot change
// at all: the folder and those above it cannot be renamed while held).
class HeldFolder {
public:
  struct State;  // each system's own

  HeldFolder();
  HeldFolder(std::unique_ptr<State> state, std::string path);
  HeldFolder(HeldFolder&&) noexcept;
  HeldFolder& operator=(HeldFolder&&) noexcept;
  ~HeldFolder();

  bool IsOpen() const { return state_ != nullptr; }
  // The path it was opened by, for messages and journals.
  const std::string& Path() const { return path_; }
  State& Get() const { return *state_; }

private:
  std::unique_ptr<State> state_;
  std::string path_;
};

// A regular file, or a link as the link itself, held open. On Windows no
// one else can write to it or rename it while it is held.
class HeldEntry {
public:
  struct State;

  HeldEntry();
  // `opened`: what it was when it was opened.
  HeldEntry(std::unique_ptr<State> state, const FileStatus& opened);
  HeldEntry(HeldEntry&&) noexcept;
  HeldEntry& operator=(HeldEntry&&) noexcept;
  ~HeldEntry();

  EntryKind Kind() const { return opened_.kind; }  // File or Link
  // What it was when it was opened (StatusOf tells what it is now).
  const FileStatus& Opened() const { return opened_; }
  State& Get() const { return *state_; }

private:
  std::unique_ptr<State> state_;
  FileStatus opened_;
};

// Whether a held folder, and each folder above it that was opened on the
// way, keeps its path while it is held: no one can rename or remove them.
// Then a folder held for one move is the very one that walking the same
// names from the same base again would reach, and it can be kept for the
// next. Elsewhere a held folder can be renamed away, and only a new walk
// finds a link put in its place.
#ifdef _WIN32
inline constexpr bool kHeldFoldersKeepTheirPaths = true;
#else
inline constexpr bool kHeldFoldersKeepTheirPaths = false;
#endif

// Opens a folder by a path the user gave, following its links, which are
// the user's own way to it. Throws EInOutError.
HeldFolder OpenFolder(const std::string& path);

// The folder `relative` below `base` (names joined by separators; no ".",
// "..", or root in it; empty for `base` itself), each name opened from the
// folder before it, never following a link. Throws ELinkInPath when a name
// is a link or no folder, and EInOutError when one is missing or cannot be
// opened.
HeldFolder OpenFolderBelow(const HeldFolder& base, std::string_view relative);

// The same, making the folders that are missing on the way and adding each
// one made to `made`, as its path below `base`, the outermost first.
HeldFolder MakeFolderBelow(const HeldFolder& base, std::string_view relative, std::vector<std::string>& made);

// The entry `name` of `folder` itself, a link as the link; `exists` is
// false when there is none.
FileStatus StatusAt(const HeldFolder& folder, std::string_view name);

// Opens the entry `name` of `folder`, a regular file or a link, never
// following the link and never opening anything else (a FIFO would block,
// a device could act): std::nullopt when it is gone, EInOutError when it is
// of another kind or cannot be opened.
std::optional<HeldEntry> OpenEntry(const HeldFolder& folder, std::string_view name);

// What the held entry is now.
FileStatus StatusOf(const HeldEntry& entry);
// What the held folder is now (its device tells its file system).
FileStatus StatusOf(const HeldFolder& folder);

// The held file's bytes, from its start. Throws EInOutError (`path` names it).
FileContents ReadHeldFile(const HeldEntry& entry, const std::string& path);

// The text of a held link. Throws EInOutError.
std::string ReadHeldLink(const HeldEntry& entry, const std::string& path);

enum class MoveOutcome {
  Moved,
  Taken,    // something is at the destination already; nothing was done
  Changed,  // the entry is no longer the one checked; nothing was done
};

struct HeldMove {
  const HeldFolder& from;
  std::string_view fromName;
  const HeldFolder& to;
  std::string_view toName;
  // The name of the copy beside toName while it is written, when the move
  // crosses file systems: known (and journalled) before it is made, so that
  // a move cut short can be finished or taken back.
  std::string_view partName;
};

// Moves the held entry, never replacing anything. The entry must still be
// the one at move.fromName, unchanged since `checked` (its StatusOf when its
// bytes were checked), right up to the move; after it, it must still be the
// same file of the same size and content time, or it is put back and the
// outcome is Changed.
//
// Within one file system the move is a rename from folder to folder. To
// another, the entry is copied to partName (never with setuid, setgid or
// sticky bits; keeping the owner and group when run by the administrator)
// and written to the disk, put in place, the destination folder written to
// the disk, and only then is the original removed and its folder written to
// the disk. Throws EInOutError for any other failure, with nothing lost.
MoveOutcome MoveHeldEntry(const HeldEntry& entry, const FileStatus& checked, const HeldMove& move);

// Writes `bytes` as the new file `name` of `folder`, never replacing
// anything: whole and on the disk under `partName` first (a hidden name, so
// that a write cut short is never taken for the file), with the content
// time `modifiedNs`, then given its name without replacing, and the folder
// written to the disk. False, with nothing left, when `name` or `partName`
// is taken. Throws EInOutError, leaving nothing behind.
bool WriteNewFile(const HeldFolder& folder, std::string_view name, std::string_view partName, std::string_view bytes,
                  std::int64_t modifiedNs);

// Removes `name` from `folder` while it is the held entry (a copy that a
// move cut short left, or a second copy of a file that is back in place);
// false, with nothing done, when another entry or none is there.
bool RemoveHeldEntry(const HeldFolder& folder, std::string_view name, const HeldEntry& entry);

// Removes the folder `name` of `folder` when it is empty; false when it is
// not, is gone, or is no folder.
bool RemoveEmptyFolder(const HeldFolder& folder, std::string_view name);

// Writes a folder's entries to the disk, so that a rename or removal in it
// outlasts a power cut. Throws EInOutError.
void SyncFolder(const HeldFolder& folder);

// What LinkStatus gives for each path, looked at folder by folder: each
// folder is opened once, by its path as LinkStatus would follow it, and
// each entry looked at in it, which on Windows asks the folder's volume
// once rather than once for every entry. An entry that cannot be looked at
// that way is looked at by its path.
std::vector<FileStatus> LinkStatusesOf(const std::vector<std::string>& paths);

// The folder a path lies in and the path's last name, for opening an entry:
// "a/b/c.pch" gives "a/b" and "c.pch" (either separator on Windows).
std::pair<std::string_view, std::string_view> SplitLastName(std::string_view path);

// The steps of MoveHeldEntry, for tests that change the files at one of
// them, or end the process there as a crash or a power cut would.
enum class MoveStep {
  BeforeMove,      // after the last look, right before the rename or the copy
  CopyWritten,     // another file system: the copy is whole on the disk under its part name
  CopyPlaced,      // the copy has its real name; the original is still there
};
using MoveStepHook = std::function<void(MoveStep)>;
// Sets the hook every MoveHeldEntry calls at each step (an empty one for
// none). For tests only: the program never sets it.
void SetMoveStepHookForTesting(MoveStepHook hook);

namespace detail {
void AtMoveStep(MoveStep step);
}  // namespace detail

}  // namespace pchdupes::platform
