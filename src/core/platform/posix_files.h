// What the POSIX platform files share: a file's status from stat, and a
// write that takes every byte. Only those files include it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/files.h"

namespace pchdupes::platform::posix {

EntryKind KindOf(mode_t mode);
FileStatus StatusFrom(const struct stat& st);

// Writes all of `data`, going on after an interruption; throws EInOutError
// naming `path`.
void WriteAll(int fd, const char* data, std::size_t size, const std::string& path);

}  // namespace pchdupes::platform::posix
