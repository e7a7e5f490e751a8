#include "find/walk.h"

#include <algorithm>

#include "base/paths.h"
#include "platform/files.h"

namespace pchdupes {

void CollectPatchFiles(const std::string& root, bool recursive, std::vector<FoundFile>& files,
                       std::vector<std::string>& unreadable,
                       const std::function<void(const std::string& directory)>& onDirectory) {
  // An explicit stack, so that no nesting depth can exhaust the call stack.
  std::vector<std::string> pending{root};
  std::vector<platform::DirEntry> entries;
  std::vector<std::string> subdirectories;
  while (!pending.empty()) {
    const std::string directory = std::move(pending.back());
    pending.pop_back();
    if (onDirectory) onDirectory(directory);
    if (!platform::ListDirectory(directory, entries)) {
      unreadable.push_back(directory);
      continue;
    }

    subdirectories.clear();
    for (const platform::DirEntry& entry : entries) {
      const bool isDirectory = entry.kind == platform::EntryKind::Directory;
      if (!isDirectory && IsPatchFileName(entry.name)) files.push_back({JoinPath(directory, entry.name), entry.kind});
      if (recursive && isDirectory && entry.name.front() != '.')
        subdirectories.push_back(JoinPath(directory, entry.name));
    }
    // Reversed onto the stack, so they are entered in the order listed.
    std::move(subdirectories.rbegin(), subdirectories.rend(), std::back_inserter(pending));
  }
}

}  // namespace pchdupes
