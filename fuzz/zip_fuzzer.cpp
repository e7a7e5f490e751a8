// Any bytes read as a zip archive: the reader never crashes, never unpacks
// past its limit, and gives bytes only for an entry that is safe, read and
// named like a patch.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/errors.h"
#include "base/paths.h"
#include "pack/pack_reader.h"
#include "pack/zip_reader.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "zip reader: %s\n", what);
  std::abort();
}

constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pchdupes;
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  const std::atomic<bool> goOn{false};
  for (const bool recursive : {true, false}) {
    TPackListing listing;
    try {
      listing = pack::ReadZip(archive, "fuzz.zip", recursive, goOn, kLimit);
    } catch (const EInOutError&) {
      return 0;
    }
    for (const TPackEntry& entry : listing.entries) {
      const bool read = entry.unsafe.empty() && entry.failure.empty();
      if (!entry.unsafe.empty() && !entry.failure.empty()) Broken("an entry both unsafe and failed");
      if (!read && !entry.bytes.empty()) Broken("bytes of an entry that was not read safely");
      if (entry.bytes.size() > kLimit) Broken("an entry past the limit");
      if (read && !UnsafeEntryName(entry.name).empty()) Broken("an unsafe name given as safe");
      if (read && !IsPatchFileName(entry.name)) Broken("an entry not named like a patch");
      if (!recursive && entry.name.find('/') != std::string::npos && entry.name.rfind("./", 0) != 0) {
        Broken("an entry in a folder when not recursive");
      }
    }
  }
  return 0;
}
