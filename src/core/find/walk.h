// The walk: which entries under a root are patch files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/paths.h"  // IsPatchFileName, which an archive's entries share
#include "platform/files.h"

namespace pchdupes {

struct FoundFile {
  std::string path;
  platform::EntryKind kind;  // as the directory listing tells it
};

// Collects the paths of the patch files in `root` and, when `recursive`, in
// its subdirectories, depth-first. Every entry named like a patch file that
// is not a directory is collected, links and special files included, so that
// the reader decides (and reports) what cannot be read. Subdirectories whose
// name begins with "." and links are never entered. A directory that cannot
// be listed, the root among them, goes to `unreadable` and contributes
// nothing else. `onDirectory` runs before each directory is listed.
void CollectPatchFiles(const std::string& root, bool recursive, std::vector<FoundFile>& files,
                       std::vector<std::string>& unreadable,
                       const std::function<void(const std::string& directory)>& onDirectory);

}  // namespace pchdupes
