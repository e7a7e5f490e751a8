#include "pack/pack_reader.h"

#include "base/errors.h"

namespace pchdupes {

bool IsReadableArchive(const std::string& /*path*/) { return false; }

std::string ReadableArchiveKinds() { return "zip"; }

TPackListing ReadArchive(const std::string& path, bool /*recursive*/, const std::atomic<bool>& /*stop*/,
                         std::uint64_t /*maxEntrySize*/) {
  throw EInOutError("Cannot read", path, "this build reads no archives yet");
}

std::string UnsafeEntryName(std::string_view /*name*/) { return "this build reads no archives yet"; }

}  // namespace pchdupes
