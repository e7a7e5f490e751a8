// The walk: which entries under a root are patch files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace pchdupes {

// Whether a name is a patch file's: the text after its last dot is "pch" in
// any letter case (so "my.song.pch" and ".b.pch" are, "a.pchx" is not).
bool IsPatchFileName(std::string_view name);

// `path` without one trailing separator, unless that would leave it empty
// or name another folder (the root of the file system and a drive's root
// stay as they are).
std::string StripTrailingSeparator(std::string path);

// `path` without its "." parts and with each run of separators made one,
// read as text alone: ".." stays, since after a link it does not lead to
// the folder the text names before it, and links are not followed. The
// root ("/", "C:\", "\\server\share\") stays as it is, and so does a
// trailing separator; a path of "." parts alone is ".". On Windows a
// "\\?\" path, which the system takes as it stands, is left alone.
std::string WithoutDotParts(std::string_view path);

// The folder that holds `path`: everything before its last separator, the
// root of the file system for an entry in it, or "." for a bare name.
std::string ParentFolder(std::string_view path);

// `directory` + separator + `name`, without doubling a separator the
// directory already ends in.
std::string JoinPath(std::string_view directory, std::string_view name);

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
