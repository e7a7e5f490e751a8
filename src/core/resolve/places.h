// Finding the entries a resolve or an undo acts on, from the folders it
// holds: where a path lies below a root, the folder of an entry opened one
// name at a time, and what a move cut short left behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/held_entries.h"

namespace pchdupes {

// Where `path` lies below `root`, as names joined by separators: nothing
// when it does not (a ".." or an absolute path that leads out), or when
// either holds a NUL, at which the system would stop reading it.
std::optional<std::string> PathBelow(const std::string& root, const std::string& path);

// Two relative paths joined; either may be empty.
std::string JoinBelow(std::string_view folder, std::string_view name);

// An entry reached from a held folder: the folder it lies in, opened one
// name at a time without following a link, and its name there.
struct Place {
  platform::HeldFolder folder;
  std::string folderBelow;  // the folder's path below the base
  std::string name;
  std::string error;        // why it cannot be reached; then `folder` is not open
};
Place Reach(const platform::HeldFolder& base, std::string_view below);

// Whether the entry `name` of `folder` is a copy that a move cut short left
// of `bytes`: a regular file holding their first bytes, or all of them.
// `copy` holds it then, for RemoveHeldEntry.
bool IsCutShortCopyOf(const platform::HeldFolder& folder, const std::string& name, std::string_view bytes,
                      std::optional<platform::HeldEntry>& copy);

}  // namespace pchdupes
