#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <utility>

#include "base/errors.h"
#include "platform/file_contents.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/posix_files.h"

namespace pchdupes::platform {

using detail::ThrowIo;
using posix::KindOf;
using posix::StatusFrom;
using posix::WriteAll;

EntryKind posix::KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

FileStatus posix::StatusFrom(const struct stat& st) {
  FileStatus status;
  status.exists = true;
  status.kind = KindOf(st.st_mode);
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  status.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  return status;
}

void posix::WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIo("Cannot write", path, errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

namespace {

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

private:
  int fd_;
};

}  // namespace

std::string ErrorText(int error) { return std::strerror(error); }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

bool OutputIsUtf8() {
  // The user's locale without making it the program's.
  const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return false;
  const std::string_view codeset = ::nl_langinfo_l(CODESET, user);
  const bool utf8 = codeset == "UTF-8" || codeset == "utf8";
  ::freelocale(user);
  return utf8;
}

int TerminalWidth(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool IsDriveRoot(std::string_view) { return false; }

std::string AbsolutePath(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.empty() ? path : absolute.string();
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

void PrepareConsole() {}

namespace {

// Lock-free, so that the signal handler may read it.
std::atomic<InterruptHandler> interruptHandler{nullptr};

extern "C" void OnInterruptSignal(int) {
  if (const InterruptHandler handler = interruptHandler.load()) handler();
}

}  // namespace

void SetInterruptHandler(InterruptHandler handler) {
  interruptHandler.store(handler);
  std::signal(SIGINT, OnInterruptSignal);
}

void RestoreInterrupts() {
  std::signal(SIGINT, SIG_DFL);
  interruptHandler.store(nullptr);
}

bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries) {
  entries.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    EntryKind kind = EntryKind::Other;
    switch (entry->d_type) {
      case DT_DIR: kind = EntryKind::Directory; break;
      case DT_REG: kind = EntryKind::File; break;
      case DT_LNK: kind = EntryKind::Link; break;
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) kind = KindOf(st.st_mode);
        break;
      }
      default: break;
    }
    entries.push_back(DirEntry{name, kind});
  }
  ::closedir(dir);
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
static_assert(detail::kTextBlockSize % kHugePage == 0);

}  // namespace

// A block aligned to a huge page, so that the system can back it with huge
// pages; where it cannot, the block works all the same.
std::shared_ptr<char> detail::NewTextBlock(std::size_t size) {
  // The smaller first blocks come from the heap, whose growth is marked for
  // huge pages too.
  if (size < kTextBlockSize) return HeapBuffer(size);
  const std::size_t span = kTextBlockSize + kHugePage;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = aligned + kTextBlockSize;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
  char* block = reinterpret_cast<char*>(aligned);
  ::madvise(block, kTextBlockSize, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  // Faulting the block in at once is far cheaper than page by page; an older
  // kernel refuses, and the pages then come one at a time as usual.
  ::madvise(block, kTextBlockSize, MADV_POPULATE_WRITE);
#endif
  return std::shared_ptr<char>(block, [](char* p) { ::munmap(p, kTextBlockSize); });
}

namespace {

// The end of the part of the heap already marked for huge pages; 0 until a
// search has set the heap up.
std::atomic<std::uintptr_t> heapMarkedTo{0};

std::uintptr_t PageSize() { return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

void TuneHeapForSearch() {
#ifdef __GLIBC__
  static const bool once = [] {
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_TOP_PAD, 64 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // What the heap holds so far was touched already; only what it grows by
    // is marked.
    const std::uintptr_t page = PageSize();
    heapMarkedTo.store((reinterpret_cast<std::uintptr_t>(::sbrk(0)) + page - 1) & ~(page - 1));
    return true;
  }();
  (void)once;
#endif
}

void MarkHeapGrowthForHugePages() {
#ifdef __GLIBC__
  // sbrk(0) only reads where the heap ends: no system call.
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(PageSize() - 1);
  std::uintptr_t from = heapMarkedTo.load(std::memory_order_relaxed);
  if (from == 0 || end <= from) return;
  // One thread marks each stretch; a refusal changes nothing but speed.
  if (heapMarkedTo.compare_exchange_strong(from, end))
    ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
#endif
}

FileContents ReadWholeFile(const std::string& path, EntryKind knownKind, TextBlocks* blocks) {
  struct stat st;
  // Whatever is not known to be a regular file is looked at before it is
  // opened: opening a device can have effects of its own.
  if (knownKind != EntryKind::File) {
    if (::stat(path.c_str(), &st) != 0) ThrowIo("Cannot read", path, errno);
    if (!S_ISREG(st.st_mode)) ThrowIo("Cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }

  // Non-blocking, in case the entry was swapped for a FIFO since it was listed.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) ThrowIo("Cannot read", path, errno);
  if (::fstat(fd.get(), &st) != 0) ThrowIo("Cannot read", path, errno);
  if (!S_ISREG(st.st_mode)) ThrowIo("Cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

  if (static_cast<std::uintmax_t>(st.st_size) > kMaxReadSize) ThrowIo("Cannot read", path, EFBIG);

  return detail::ReadToEnd(path, static_cast<std::size_t>(st.st_size), blocks, [&](char* buffer, std::size_t wanted) {
    for (;;) {
      const ssize_t got = ::read(fd.get(), buffer, wanted);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) ThrowIo("Cannot read", path, errno);
    }
  });
}

std::string ExecutablePath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

TempFile CreateTempFileBeside(const std::string& target) {
  std::string pattern = target + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) ThrowIo("Cannot write", target, errno);
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    ThrowIo("Cannot write", target, error);
  }
  // mkstemp makes the file private to its owner; a report is an ordinary
  // file and gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return TempFile{file, std::move(pattern)};
}

void ReplaceFile(const std::string& tempPath, const std::string& target) {
  if (::rename(tempPath.c_str(), target.c_str()) != 0) ThrowIo("Cannot write", target, errno);
}

void RemoveFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

std::string UserDataFolder(std::string_view program) {
  std::string base;
  // The freedesktop.org rule: a relative $XDG_DATA_HOME is to be ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  if (base.back() != '/') base += '/';
  return base + std::string(program);
}

std::string CurrentDirectory() {
  std::string path(256, '\0');
  for (;;) {
    if (::getcwd(path.data(), path.size()) != nullptr) {
      path.resize(std::strlen(path.c_str()));
      return path;
    }
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::size_t RootLength(std::string_view path) { return IsAbsolutePath(path) ? 1 : 0; }

std::string AbsoluteFrom(std::string_view base, std::string_view path) {
  if (IsAbsolutePath(path)) return std::string(path);
  std::string whole(base);
  if (whole.empty() || whole.back() != '/') whole.push_back('/');
  return whole.append(path);
}

bool SameEntryName(std::string_view a, std::string_view b) { return a == b; }

FileStatus LinkStatus(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? StatusFrom(st) : FileStatus{};
}

FileStatus Status(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? StatusFrom(st) : FileStatus{};
}

std::string ReadLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) ThrowIo("Cannot read the link", path, errno);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

void MakeDirectories(const std::string& path) {
  if (path.empty()) return;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) ThrowIo("Cannot make the folder", path, ENOTDIR);
    return;
  }
  const std::size_t cut = path.find_last_not_of('/', path.rfind('/'));
  if (path.rfind('/') != std::string::npos && cut != std::string::npos) MakeDirectories(path.substr(0, cut + 1));
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) ThrowIo("Cannot make the folder", path, errno);
}

DurableLog DurableLog::CreateNew(const std::string& path) {
  // Private: a journal says what may be moved back where, so no one else
  // may write it, and it names every file that was moved.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) ThrowIo("Cannot create", path, errno);
  DurableLog log(fd, path);
  // The new name on the disk, or a power cut could take the journal with
  // it while the moves it records stay.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return log;
}

bool DurableLog::OthersCanWrite() const {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return true;
  return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

DurableLog DurableLog::OpenToAppend(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowIo("Cannot write", path, errno);
  return DurableLog(fd, path);
}

DurableLog::DurableLog(DurableLog&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

DurableLog& DurableLog::operator=(DurableLog&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

DurableLog::~DurableLog() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void DurableLog::Append(std::string_view text, bool wait) {
  const int fd = static_cast<int>(handle_);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  try {
    WriteAll(fd, text.data(), text.size(), path_);
    if (wait && ::fdatasync(fd) != 0) ThrowIo("Cannot write", path_, errno);
  } catch (...) {
    // A line cut short by a full disk would run into the next one.
    if (end >= 0 && ::ftruncate(fd, end) == 0) ::fdatasync(fd);
    throw;
  }
}

}  // namespace pchdupes::platform
