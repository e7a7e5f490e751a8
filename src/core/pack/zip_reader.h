// A small zip reader on zlib, for the Windows build: Debian has no library
// for mingw-w64 that reads zip archives (libarchive, which the Linux build
// uses, is not packaged for it), and a pack of patches needs no more than
// the central directory, stored and deflated entries and ZIP64 sizes. It is
// built and tested on Linux as well.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "pack/pack_reader.h"

namespace pchdupes::pack {

// Whether these first bytes of a file begin a zip archive (an empty one included).
bool LooksLikeZip(std::string_view firstBytes);

// The patch entries of the zip archive `archive`, held whole in memory, as
// ReadArchive gives them. `path` names it in messages. Throws EInOutError
// when it is no zip archive or its directory cannot be found, EAbort when
// `stop` is set.
TPackListing ReadZip(std::string_view archive, const std::string& path, bool recursive, const std::atomic<bool>& stop,
                     std::uint64_t maxEntrySize = kMaxPackEntrySize);

// A name in the IBM PC's code page 437, which zip names are in unless their
// entry says UTF-8, in UTF-8.
std::string Cp437ToUtf8(std::string_view name);

}  // namespace pchdupes::pack
