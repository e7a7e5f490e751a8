#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/file_contents.h"
#include "platform/held_entries.h"
#include "platform/posix_files.h"

namespace pchdupes::platform {

using detail::ThrowIo;
using posix::StatusFrom;
using posix::WriteAll;

struct HeldFolder::State {
  int fd = -1;
  ~State() {
    if (fd >= 0) ::close(fd);
  }
};

struct HeldEntry::State {
  int fd = -1;
  ~State() {
    if (fd >= 0) ::close(fd);
  }
};

HeldFolder::HeldFolder() = default;
HeldFolder::HeldFolder(std::unique_ptr<State> state, std::string path) : state_(std::move(state)), path_(std::move(path)) {}
HeldFolder::HeldFolder(HeldFolder&&) noexcept = default;
HeldFolder& HeldFolder::operator=(HeldFolder&&) noexcept = default;
HeldFolder::~HeldFolder() = default;

HeldEntry::HeldEntry() = default;
HeldEntry::HeldEntry(std::unique_ptr<State> state, const FileStatus& opened)
    : state_(std::move(state)), opened_(opened) {}
HeldEntry::HeldEntry(HeldEntry&&) noexcept = default;
HeldEntry& HeldEntry::operator=(HeldEntry&&) noexcept = default;
HeldEntry::~HeldEntry() = default;

namespace {

std::string Joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path.append(name);
}

HeldFolder Hold(int fd, std::string path) {
  auto state = std::make_unique<HeldFolder::State>();
  state->fd = fd;
  return HeldFolder(std::move(state), std::move(path));
}

// The next name of a relative path, taking it off the front.
std::string_view NextName(std::string_view& rest) {
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  const std::size_t end = rest.find('/');
  const std::string_view name = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return name;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

// Opens `name` of the folder `parent` as a folder, never through a link.
int OpenSubfolder(int parent, const std::string& name, const std::string& path) {
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int error = errno;
  // O_NOFOLLOW says ELOOP for a link; O_DIRECTORY says ENOTDIR for
  // anything else that is not a folder.
  if (error == ELOOP || error == ENOTDIR) {
    struct stat st;
    const bool link = ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    throw ELinkInPath(path, link);
  }
  ThrowIo("Cannot open the folder", path, error);
}

// The whole of `relative` below the folder `base` in one call, where the
// kernel has openat2: no link anywhere on the way, nothing outside `base`.
// -1 when it is missing, passes through something else, or the kernel has
// no such call: the walk name by name then says which, or makes it.
int OpenAllBelow(int base, std::string_view relative) {
#ifdef SYS_openat2
  static std::atomic<bool> unsupported{false};
  if (unsupported.load(std::memory_order_relaxed) || relative.find('\0') != std::string_view::npos) return -1;
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
  const std::string path(relative);
  const long fd = ::syscall(SYS_openat2, base, path.c_str(), &how, sizeof how);
  if (fd >= 0) return static_cast<int>(fd);
  // Not there (ENOSYS), or refused by a sandbox (EPERM).
  if (errno == ENOSYS || errno == EPERM) unsupported.store(true, std::memory_order_relaxed);
#else
  (void)base;
  (void)relative;
#endif
  return -1;
}

bool IsWalkable(std::string_view relative) {
  for (std::string_view rest = relative; !rest.empty();)
    if (const std::string_view name = NextName(rest); !name.empty() && !IsPlainName(name)) return false;
  return !relative.empty();
}

HeldFolder WalkBelow(const HeldFolder& base, std::string_view relative, std::vector<std::string>* made) {
  // One call for the whole way, when it can be had; the walk below gives
  // the same result otherwise, one folder at a time.
  if (IsWalkable(relative)) {
    if (const int fd = OpenAllBelow(base.Get().fd, relative); fd >= 0) return Hold(fd, Joined(base.Path(), relative));
  }
  // Each folder is opened from the one before; the base itself is only
  // borrowed, and held anew when nothing lies below it.
  HeldFolder held;
  int current = base.Get().fd;
  std::string path = base.Path();
  std::string below;
  for (std::string_view rest = relative; !rest.empty();) {
    const std::string name(NextName(rest));
    if (name.empty()) break;
    path = Joined(path, name);
    below = below.empty() ? name : below + '/' + name;
    if (!IsPlainName(name)) ThrowIo("Cannot open the folder", path, EINVAL);
    int fd = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && made != nullptr) {
      if (::mkdirat(current, name.c_str(), 0777) == 0)
        made->push_back(below);
      else if (errno != EEXIST)
        ThrowIo("Cannot make the folder", path, errno);
    }
    if (fd < 0) fd = OpenSubfolder(current, name, path);
    held = Hold(fd, path);
    current = fd;
  }
  if (!held.IsOpen()) {
    const int fd = ::fcntl(base.Get().fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) ThrowIo("Cannot open the folder", base.Path(), errno);
    held = Hold(fd, base.Path());
  }
  return held;
}


FileStatus StatusOfFd(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? StatusFrom(st) : FileStatus{};
}

// Whether the entry is the same file with the same bytes as when checked.
// A rename moves the change time of what it renames, so after a move only
// the content's time and size can tell an edit.
bool SameContent(const FileStatus& now, const FileStatus& checked) {
  return now.SameFile(checked) && now.kind == checked.kind && now.size == checked.size &&
         now.modifiedNs == checked.modifiedNs;
}

bool IsHeldAt(int folder, std::string_view name, const FileStatus& held) {
  struct stat st;
  return ::fstatat(folder, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && StatusFrom(st).SameFile(held);
}

// A rename between held folders that fails rather than replace: 1 when
// moved, 0 when the name is taken, -1 with errno otherwise.
int RenameNoReplace(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno == EEXIST) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system without it: a second name, which cannot replace
  // anything, then the first goes.
  if (::linkat(fromFolder, fromName.c_str(), toFolder, toName.c_str(), 0) == 0) {
    if (::unlinkat(fromFolder, fromName.c_str(), 0) != 0) {
      const int error = errno;
      ::unlinkat(toFolder, toName.c_str(), 0);
      errno = error;
      return -1;
    }
    return 1;
  }
  if (errno == EEXIST) return 0;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return -1;
  // Neither: look, then rename. Nothing else of ours writes there meanwhile.
  struct stat st;
  if (::fstatat(toFolder, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  return ::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0 ? 1 : -1;
}


// Copies the held entry to the new name `part` of `folder`, on the disk.
// The copy never carries setuid, setgid or sticky bits: a file of another
// user moved by the administrator and put back would otherwise come back a
// program that runs as the administrator. Returns false when `part` is taken.
bool CopyHeld(const HeldEntry& entry, const struct stat& st, int folder, const std::string& part,
              const std::string& partPath, const std::string& fromPath) {
  if (entry.Kind() == EntryKind::Link) {
    const std::string target = ReadHeldLink(entry, fromPath);
    if (::symlinkat(target.c_str(), folder, part.c_str()) != 0) {
      if (errno == EEXIST) return false;
      ThrowIo("Cannot write", partPath, errno);
    }
    if (::geteuid() == 0) ::fchownat(folder, part.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    return true;
  }
  const int out = ::openat(folder, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    if (errno == EEXIST) return false;
    ThrowIo("Cannot write", partPath, errno);
  }
  try {
    std::vector<char> buffer(1 << 20);
    for (off_t offset = 0;;) {
      const ssize_t n = ::pread(entry.Get().fd, buffer.data(), buffer.size(), offset);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowIo("Cannot move", fromPath, errno);
      }
      if (n == 0) break;
      WriteAll(out, buffer.data(), static_cast<std::size_t>(n), partPath);
      offset += n;
    }
    // The owner first: a change of owner clears the mode's special bits,
    // which are left out in any case.
    if (::geteuid() == 0 && ::fchown(out, st.st_uid, st.st_gid) != 0) ThrowIo("Cannot write", partPath, errno);
    if (::fchmod(out, st.st_mode & 0777) != 0) ThrowIo("Cannot write", partPath, errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) ThrowIo("Cannot write", partPath, errno);
  } catch (...) {
    ::close(out);
    ::unlinkat(folder, part.c_str(), 0);
    throw;
  }
  if (::close(out) != 0) {
    const int error = errno;
    ::unlinkat(folder, part.c_str(), 0);
    ThrowIo("Cannot write", partPath, error);
  }
  return true;
}

void SyncFd(int fd, const std::string& path) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ThrowIo("Cannot write", path, errno);
}

}  // namespace

HeldFolder OpenFolder(const std::string& path) {
  if (path.find('\0') != std::string::npos) ThrowIo("Cannot open the folder", path, EINVAL);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowIo("Cannot open the folder", path, errno);
  return Hold(fd, path);
}

HeldFolder OpenFolderBelow(const HeldFolder& base, std::string_view relative) {
  return WalkBelow(base, relative, nullptr);
}

HeldFolder MakeFolderBelow(const HeldFolder& base, std::string_view relative, std::vector<std::string>& made) {
  return WalkBelow(base, relative, &made);
}

FileStatus StatusAt(const HeldFolder& folder, std::string_view name) {
  struct stat st;
  if (!IsPlainName(name)) return FileStatus{};
  return ::fstatat(folder.Get().fd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? StatusFrom(st)
                                                                                               : FileStatus{};
}

std::optional<HeldEntry> OpenEntry(const HeldFolder& folder, std::string_view name) {
  const std::string path = Joined(folder.Path(), name);
  if (!IsPlainName(name)) ThrowIo("Cannot open", path, EINVAL);
  const std::string entryName(name);
  // Non-blocking and never through a link: a FIFO put in its place opens
  // without waiting and is refused below; a link fails, and is then held
  // as the link itself.
  int fd = ::openat(folder.Get().fd, entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0 && errno == ELOOP) fd = ::openat(folder.Get().fd, entryName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowIo("Cannot open", path, errno);
  }
  auto state = std::make_unique<HeldEntry::State>();
  state->fd = fd;
  const FileStatus status = StatusOfFd(fd);
  if (status.kind != EntryKind::File && status.kind != EntryKind::Link)
    ThrowIo("Cannot open", path, status.kind == EntryKind::Directory ? EISDIR : EINVAL);
  return HeldEntry(std::move(state), status);
}

FileStatus StatusOf(const HeldEntry& entry) { return StatusOfFd(entry.Get().fd); }

FileStatus StatusOf(const HeldFolder& folder) { return StatusOfFd(folder.Get().fd); }

FileContents ReadHeldFile(const HeldEntry& entry, const std::string& path) {
  const int fd = entry.Get().fd;
  const FileStatus status = StatusOfFd(fd);
  if (entry.Kind() != EntryKind::File || status.kind != EntryKind::File) ThrowIo("Cannot read", path, EINVAL);
  if (status.size > kMaxReadSize) ThrowIo("Cannot read", path, EFBIG);
  off_t offset = 0;
  return detail::ReadToEnd(path, static_cast<std::size_t>(status.size), nullptr, [&](char* buffer, std::size_t wanted) {
    for (;;) {
      const ssize_t got = ::pread(fd, buffer, wanted, offset);
      if (got >= 0) {
        offset += got;
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) ThrowIo("Cannot read", path, errno);
    }
  });
}

std::string ReadHeldLink(const HeldEntry& entry, const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    // An empty name reads the link the descriptor (O_PATH) stands for.
    const ssize_t n = ::readlinkat(entry.Get().fd, "", target.data(), target.size());
    if (n < 0) ThrowIo("Cannot read the link", path, errno);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

MoveOutcome MoveHeldEntry(const HeldEntry& entry, const FileStatus& checked, const HeldMove& move) {
  const int fd = entry.Get().fd;
  const int fromFolder = move.from.Get().fd;
  const int toFolder = move.to.Get().fd;
  const std::string fromName(move.fromName), toName(move.toName), partName(move.partName);
  const std::string fromPath = Joined(move.from.Path(), fromName);
  const std::string toPath = Joined(move.to.Path(), toName);
  if (!IsPlainName(fromName) || !IsPlainName(toName)) ThrowIo("Cannot move", fromPath, EINVAL);

  // The last look, through the descriptor: unchanged since its bytes were
  // checked, and still the entry at its name.
  if (!StatusOfFd(fd).Unchanged(checked) || !IsHeldAt(fromFolder, fromName, checked)) return MoveOutcome::Changed;

  detail::AtMoveStep(MoveStep::BeforeMove);
  const int renamed = RenameNoReplace(fromFolder, fromName, toFolder, toName);
  if (renamed == 0) return MoveOutcome::Taken;
  if (renamed == 1) {
    // Written to between the last look and the rename: it goes back.
    if (SameContent(StatusOfFd(fd), checked) && IsHeldAt(toFolder, toName, checked)) return MoveOutcome::Moved;
    if (RenameNoReplace(toFolder, toName, fromFolder, fromName) == 1) return MoveOutcome::Changed;
    throw EInOutError::MovedAndReplaced(fromPath, toPath);
  }
  if (errno != EXDEV) ThrowIo("Cannot move", fromPath, errno);

  // Another file system. The copy is whole and on the disk under its own
  // name before it takes the real one, so that a copy cut short is never
  // taken for the file.
  const std::string partPath = Joined(move.to.Path(), partName);
  if (!IsPlainName(partName)) ThrowIo("Cannot write", partPath, EINVAL);
  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowIo("Cannot move", fromPath, errno);
  if (!CopyHeld(entry, st, toFolder, partName, partPath, fromPath))
    throw EInOutError("Cannot write", partPath, "a file of that name is in the way");
  detail::AtMoveStep(MoveStep::CopyWritten);
  auto dropPart = [&] { ::unlinkat(toFolder, partName.c_str(), 0); };
  // Written to while it was copied: the copy may hold neither version.
  if (!StatusOfFd(fd).Unchanged(checked)) {
    dropPart();
    return MoveOutcome::Changed;
  }
  const int placed = RenameNoReplace(toFolder, partName, toFolder, toName);
  if (placed != 1) {
    const int error = errno;
    dropPart();
    if (placed == 0) return MoveOutcome::Taken;
    ThrowIo("Cannot write", toPath, error);
  }
  // The new name on the disk before the old one goes: the two file systems
  // write on their own, and a power cut must not keep the removal alone.
  try {
    SyncFd(toFolder, move.to.Path());
  } catch (...) {
    ::unlinkat(toFolder, toName.c_str(), 0);
    throw;
  }
  detail::AtMoveStep(MoveStep::CopyPlaced);
  if (!StatusOfFd(fd).Unchanged(checked) || !IsHeldAt(fromFolder, fromName, checked)) {
    ::unlinkat(toFolder, toName.c_str(), 0);
    return MoveOutcome::Changed;
  }
  if (::unlinkat(fromFolder, fromName.c_str(), 0) != 0) {
    // Two copies are better than none, but the move did not happen: take
    // the new one back.
    const int error = errno;
    ::unlinkat(toFolder, toName.c_str(), 0);
    ThrowIo("Cannot move", fromPath, error);
  }
  SyncFd(fromFolder, move.from.Path());
  return MoveOutcome::Moved;
}

bool WriteNewFile(const HeldFolder& folder, std::string_view name, std::string_view partName, std::string_view bytes,
                  std::int64_t modifiedNs) {
  const int at = folder.Get().fd;
  const std::string path = Joined(folder.Path(), name);
  const std::string part(partName);
  const std::string partPath = Joined(folder.Path(), partName);
  if (!IsPlainName(name) || !IsPlainName(partName)) ThrowIo("Cannot write", path, EINVAL);
  if (StatusAt(folder, name).exists) return false;
  // The mode the user's umask gives a new file, as any program's would.
  const int out = ::openat(at, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    if (errno == EEXIST) return false;
    ThrowIo("Cannot write", partPath, errno);
  }
  try {
    WriteAll(out, bytes.data(), bytes.size(), partPath);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(modifiedNs / 1000000000);
    times[1].tv_nsec = static_cast<long>(modifiedNs % 1000000000);
    if (times[1].tv_nsec < 0) {
      times[1].tv_nsec += 1000000000;
      --times[1].tv_sec;
    }
    ::futimens(out, times);
    if (::fsync(out) != 0) ThrowIo("Cannot write", partPath, errno);
  } catch (...) {
    ::close(out);
    ::unlinkat(at, part.c_str(), 0);
    throw;
  }
  if (::close(out) != 0) {
    const int error = errno;
    ::unlinkat(at, part.c_str(), 0);
    ThrowIo("Cannot write", partPath, error);
  }
  detail::AtMoveStep(MoveStep::CopyWritten);
  const int placed = RenameNoReplace(at, part, at, std::string(name));
  if (placed != 1) {
    const int error = errno;
    ::unlinkat(at, part.c_str(), 0);
    if (placed == 0) return false;
    ThrowIo("Cannot write", path, error);
  }
  SyncFd(at, folder.Path());
  return true;
}

bool RemoveHeldEntry(const HeldFolder& folder, std::string_view name, const HeldEntry& entry) {
  if (!IsPlainName(name)) return false;
  const FileStatus held = StatusOf(entry);
  if (!held.exists || !IsHeldAt(folder.Get().fd, name, held)) return false;
  if (::unlinkat(folder.Get().fd, std::string(name).c_str(), 0) != 0) return false;
  SyncFd(folder.Get().fd, folder.Path());
  return true;
}

bool RemoveEmptyFolder(const HeldFolder& folder, std::string_view name) {
  if (!IsPlainName(name)) return false;
  struct stat st;
  const std::string entry(name);
  if (::fstatat(folder.Get().fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return false;
  // rmdir takes only an empty folder, and never follows a link.
  return ::unlinkat(folder.Get().fd, entry.c_str(), AT_REMOVEDIR) == 0;
}

void SyncFolder(const HeldFolder& folder) { SyncFd(folder.Get().fd, folder.Path()); }

}  // namespace pchdupes::platform
