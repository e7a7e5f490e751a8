// Reading a pack of patches from an archive: every entry named like a patch
// file, unpacked whole into memory, and for each whether it may ever be
// written below a folder. Nothing here writes a file or trusts what an
// archive says about itself: names, kinds and sizes are all checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pchdupes {

// The most bytes an entry may unpack to; a larger one is refused while reading.
inline constexpr std::uint64_t kMaxPackEntrySize = std::uint64_t{1} << 30;

struct TPackEntry {
  std::string name;             // the path inside the archive, '/' between folders, as the archive gives it (bytes)
  std::int64_t modifiedNs = 0;  // as the archive records it, in ns since 1970; 0 when it does not
  std::string bytes;            // the whole unpacked file, when read and safe
  std::string unsafe;           // why it is never written (empty: safe)
  std::string failure;          // why it could not be read (empty: read)
};

struct TPackListing {
  // Every entry named like a patch file (see IsPatchFileName), and every
  // unsafe one whose name would end like one once a system had tidied it
  // ("x.pch."), in the archive's order. Folders are never listed.
  std::vector<TPackEntry> entries;
  // Why the archive could not be read to its end, after the entries above
  // (empty: it was). Whatever followed the damage is missing from `entries`.
  std::string damaged;
};

// Whether this build can read `path` as an archive, by its content, not only its name.
bool IsReadableArchive(const std::string& path);

// What kinds of archive this build reads, for messages and --help: "zip, 7z, tar, ...".
std::string ReadableArchiveKinds();

// Reads every patch entry of the archive; only its top-level entries when
// !recursive (a leading "./" is no folder). `maxEntrySize` is there for the
// tests; any entry that unpacks to more is refused.
// Throws EInOutError (base/errors.h) when the archive cannot be opened or is
// not one this build reads. `stop` is looked at between entries (throws
// EAbort when set).
TPackListing ReadArchive(const std::string& path, bool recursive, const std::atomic<bool>& stop,
                         std::uint64_t maxEntrySize = kMaxPackEntrySize);

// Why a name inside an archive may never be written below a folder, or
// empty when it may: an absolute path, "..", a drive letter, a NUL, a
// backslash (never a separator in an archive's name), an empty component,
// and names Windows cannot hold (CON, PRN, AUX, NUL, COM1-9, LPT1-9 with any
// extension, trailing dots or spaces, ':' '*' '?' '"' '<' '>' '|', control
// characters). A "." component is harmless and allowed.
std::string UnsafeEntryName(std::string_view name);

}  // namespace pchdupes
