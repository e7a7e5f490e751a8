// A tmpfs mounted for the length of a test, for a disk that fills up or
// turns read-only on cue; or the reason it could not be mounted (not root,
// say), for a skip.
#pragma once

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

namespace pchdupes::testing {

class TmpfsMount {
public:
  TmpfsMount(const std::string& where, const std::string& options) : where_(where) {
#ifdef _WIN32
    (void)options;
    error_ = Unsupported();
#else
    if (::mount("pchdupes-test", where.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = std::strerror(errno);
#endif
  }
  // Why no tmpfs can be mounted on this system at all, or "" where one may
  // be, so that a test can skip before it does its work.
  static std::string Unsupported() {
#ifdef _WIN32
    return "Windows has no tmpfs to mount";
#else
    return "";
#endif
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  ~TmpfsMount() {
#ifndef _WIN32
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
#endif
  }
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  // Mounts it again read-only.
  bool MakeReadOnly() {
#ifdef _WIN32
    return false;
#else
    return ::mount("pchdupes-test", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#endif
  }

private:
  std::string where_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace pchdupes::testing
