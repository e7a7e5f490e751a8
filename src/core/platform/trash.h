// The desktop's Trash (on Windows the Recycle Bin): moving an entry there,
// finding it again, and telling a Trash's own record of it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace pchdupes::platform {

// What the desktop calls its Trash, for messages: "the Trash", and on
// Windows, where the Trash is the Recycle Bin, "the Recycle Bin".
#ifdef _WIN32
inline constexpr std::string_view kTrashName = "the Recycle Bin";
#else
inline constexpr std::string_view kTrashName = "the Trash";
#endif

// An entry in the desktop Trash: where it lies and the file that tells the
// file manager where it came from (empty where the system keeps no such file;
// on Windows the Recycle Bin's $I file beside its $R file).
struct TrashedEntry {
  std::string path;
  std::string infoPath;
};

// The Trash refused an entry (no Trash on that mount, say). Nothing was
// changed; the entry is never deleted instead.
class ETrashRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Moves an entry (a link as the link itself) to the desktop Trash, where
// the file manager shows it and can restore it, and tells where it went
// (an empty path when it moved but cannot be found there; FindInTrash may
// find it later). `before` is the entry's LinkStatus, by which it is found.
// Throws ETrashRefused.
TrashedEntry MoveToTrash(const std::string& path, const FileStatus& before);

// Looks in the Trashes that could hold an entry trashed from `original`
// for the file with this device and inode.
std::optional<TrashedEntry> FindInTrash(const std::string& original, std::uint64_t device, std::uint64_t inode);

// Whether `entry` is what the Trash keeps of an entry trashed from
// `original` on the file system `device`: the entry lies in the files of a
// Trash folder that such an entry goes to (on Windows: a $R file of the
// user's Recycle Bin folder on that volume), and its info file is that
// Trash's own record of that very entry (in the Trash's info folder, by the
// entry's name; on Windows the $I file beside it), naming `original`. A
// journal is read from the disk: what fails this is neither put back nor
// has its info file removed.
bool IsTrashRecordOf(const TrashedEntry& entry, const std::string& original, std::uint64_t device);

// Removes the info file of a trashed entry that is back in its place, so
// that the file manager shows no entry with nothing behind it. Only for an
// entry that passed IsTrashRecordOf.
void RemoveTrashInfo(const TrashedEntry& entry);

}  // namespace pchdupes::platform
