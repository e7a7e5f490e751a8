#include "unprivileged.h"

#ifdef _WIN32

namespace pchdupes::testing {

bool MakeUnreadable(const std::string&, std::string& why) {
  why = "folders without read permission are not made on Windows (their access lists are another matter)";
  return false;
}

AsUnprivilegedUser::AsUnprivilegedUser() = default;
AsUnprivilegedUser::~AsUnprivilegedUser() = default;

}  // namespace pchdupes::testing

#else

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>

namespace pchdupes::testing {

bool MakeUnreadable(const std::string& folder, std::string& why) {
  if (::chmod(folder.c_str(), 0) != 0) {
    why = "cannot take the permissions from " + folder + ": " + std::strerror(errno);
    return false;
  }
  bool refused = false;
  {
    AsUnprivilegedUser unprivileged;
    DIR* dir = ::opendir(folder.c_str());
    refused = dir == nullptr;
    if (dir != nullptr) ::closedir(dir);
  }
  if (!refused)
    why = ::geteuid() == 0 ? "acting as nobody still reads a folder of mode 000"
                           : "this user reads a folder of mode 000 (not root, and cannot become nobody)";
  return refused;
}

AsUnprivilegedUser::AsUnprivilegedUser() {
  if (::geteuid() != 0) return;
  // The group first: once the user id is not root, it cannot be changed.
  if (::setegid(kUnprivilegedId) != 0 || ::seteuid(kUnprivilegedId) != 0) {
    std::perror("cannot act as nobody");
    std::abort();
  }
  switched_ = true;
}

AsUnprivilegedUser::~AsUnprivilegedUser() {
  if (!switched_) return;
  if (::seteuid(0) != 0 || ::setegid(0) != 0) {
    std::perror("cannot act as root again");
    std::abort();
  }
}

}  // namespace pchdupes::testing

#endif
