// ReadArchive on the zip reader: the Windows build reads zip archives alone
// (see pack/zip_reader.h).
#include "base/errors.h"
#include "pack/pack_reader.h"
#include "pack/zip_reader.h"
#include "platform/files.h"

namespace pchdupes {

bool IsReadableArchive(const std::string& path) {
  try {
    const platform::FileContents contents = platform::ReadWholeFile(path);
    // True for a local header signature, or for an end record signature at offset zero, which is
    // how an archive with no entries begins.
    return pack::LooksLikeZip(std::string_view(contents.data.get(), contents.size));
  } catch (const EInOutError&) {
    // A file that cannot be read counts as not an archive here, instead of passing the error on.
    return false;
  }
}

std::string ReadableArchiveKinds() { return "zip"; }

TPackListing ReadArchive(const std::string& path, bool recursive, const std::atomic<bool>& stop,
                         std::uint64_t maxEntrySize) {
  const platform::FileContents contents = platform::ReadWholeFile(path);
  const std::string_view archive(contents.data.get(), contents.size);
  if (!pack::LooksLikeZip(archive)) {
    throw EInOutError("Cannot read", path, "it is not an archive this build reads (" + ReadableArchiveKinds() + ")");
  }
  // ReadZip copies each entry's name and bytes into the listing, so `contents` can be freed when
  // this returns and the listing stays valid.
  return pack::ReadZip(archive, path, recursive, stop, maxEntrySize);
}

}  // namespace pchdupes
