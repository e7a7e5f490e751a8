/*
 * Finds where a path lies below a root, opens an entry's folder from a held base, and tells
 * whether a leftover file is an unfinished copy of given bytes.
 */
#include "resolve/places.h"

#include <cstring>

#include "base/errors.h"
#include "base/paths.h"
#include "resolve/resolve_plan.h"

namespace pchdupes {

std::optional<std::string> PathBelow(const std::string& root, const std::string& path) {
  if (path.empty() || root.empty() || path.find('\0') != std::string::npos || root.find('\0') != std::string::npos)
    return std::nullopt;
  // Taken apart as names, so that no ".." leads out.
  const std::string normalRoot = AbsoluteNormalPath(root, "/");
  const std::string normal = AbsoluteNormalPath(path, "/");
  // The size test keeps the root itself out, so the result is never empty.
  if (normal.size() <= normalRoot.size() || !IsUnderFolder(normal, normalRoot)) return std::nullopt;
  // Root /a and path /a/b/c give rootEnd 3 and b/c; root / already ends in a separator, so /x
  // gives x.
  const std::size_t rootEnd = platform::IsSeparator(normalRoot.back()) ? normalRoot.size() : normalRoot.size() + 1;
  return normal.substr(rootEnd);
}

std::string JoinBelow(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (name.empty()) return std::string(folder);
  return JoinPath(folder, name);
}

Place Reach(const platform::HeldFolder& base, std::string_view below) {
  const auto [folder, name] = platform::SplitLastName(below);
  Place place;
  place.folderBelow = std::string(folder);
  place.name = std::string(name);
  try {
    place.folder = platform::OpenFolderBelow(base, folder);
  } catch (const platform::ELinkInPath& e) {
    place.error = std::string("its path now passes through a link or what is no folder: ") + e.what();
  } catch (const EInOutError& e) {
    place.error = e.what();
  }
  return place;
}

bool IsCutShortCopyOf(const platform::HeldFolder& folder, const std::string& name, std::string_view bytes,
                      std::optional<platform::HeldEntry>& copy) {
  try {
    copy = platform::OpenEntry(folder, name);
    if (!copy || copy->Kind() != platform::EntryKind::File) return false;
    const platform::FileContents contents = platform::ReadHeldFile(*copy, JoinPath(folder.Path(), name));
    // A file no longer than bytes and equal to their start counts, so an empty file does too; a
    // longer file never does.
    return contents.size <= bytes.size() && std::memcmp(contents.data.get(), bytes.data(), contents.size) == 0;
  } catch (const EInOutError&) {
    // A read failure counts as no copy, so MoveToFolder reports the name as in the way.
    return false;
  }
}

}  // namespace pchdupes
