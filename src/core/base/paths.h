// Path text as every stage reads and writes it: tidied, split into folder
// and name, and joined, all by the text alone (nothing here asks the system).
#pragma once

#include <string>
#include <string_view>

namespace pchdupes {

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

// Whether a name is a patch file's: the text after its last dot is "pch" in
// any letter case (so "my.song.pch" and ".b.pch" are, "a.pchx" is not).
bool IsPatchFileName(std::string_view name);

}  // namespace pchdupes
