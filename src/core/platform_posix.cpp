#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>

#include "errors.h"
#include "platform.h"

namespace pchdupes::platform {

namespace {

[[noreturn]] void ThrowIo(const std::string& what, const std::string& path, int error) {
  throw EInOutError(what + " " + path + ": " + ErrorText(error));
}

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

EntryKind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

}  // namespace

std::string ErrorText(int error) { return std::strerror(error); }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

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
constexpr std::size_t kBlockSize = 2 * kHugePage;
// Larger contents get memory of their own, so a block is not left mostly
// empty by one big file.
constexpr std::size_t kLargestFromBlock = kBlockSize / 8;

// A block aligned to a huge page, so that the system can back it with huge
// pages; where it cannot, the block works all the same.
std::shared_ptr<char> MapBlock() {
  const std::size_t span = kBlockSize + kHugePage;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = aligned + kBlockSize;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
  char* block = reinterpret_cast<char*>(aligned);
  ::madvise(block, kBlockSize, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  // Faulting the block in at once is far cheaper than page by page; an older
  // kernel refuses, and the pages then come one at a time as usual.
  ::madvise(block, kBlockSize, MADV_POPULATE_WRITE);
#endif
  return std::shared_ptr<char>(block, [](char* p) { ::munmap(p, kBlockSize); });
}

std::shared_ptr<char> HeapBuffer(std::size_t size) {
  std::shared_ptr<char[]> buffer(new char[size]);
  return std::shared_ptr<char>(buffer, buffer.get());
}

}  // namespace

std::shared_ptr<char> TextBlocks::Allocate(std::size_t size) {
  if (size > kLargestFromBlock) return HeapBuffer(size);
  if (!block_ || capacity_ - used_ < size) {
    block_ = MapBlock();
    used_ = 0;
    capacity_ = kBlockSize;
  }
  std::shared_ptr<char> piece(block_, block_.get() + used_);
  used_ += (size + 7) & ~std::size_t{7};
  return piece;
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

  // One read of the size the file has, plus one byte that tells whether it
  // has grown meanwhile; the extra byte is also the room the caller needs.
  const auto expected = static_cast<std::size_t>(st.st_size);
  std::size_t capacity = expected + 1;
  FileContents contents;
  try {
    contents.data = blocks != nullptr ? blocks->Allocate(capacity) : HeapBuffer(capacity);
  } catch (const std::bad_alloc&) {
    ThrowIo("Cannot read", path, ENOMEM);
  }
  for (;;) {
    const std::size_t wanted = capacity - contents.size;
    const ssize_t got = ::read(fd.get(), contents.data.get() + contents.size, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowIo("Cannot read", path, errno);
    }
    if (got == 0) break;
    contents.size += static_cast<std::size_t>(got);
    // A regular file that gives less than asked for is at its end.
    if (static_cast<std::size_t>(got) < wanted && contents.size == expected) break;
    if (contents.size == capacity) {
      if (contents.size > kMaxReadSize) ThrowIo("Cannot read", path, EFBIG);
      const std::size_t larger = capacity * 2;
      std::shared_ptr<char> grown;
      try {
        grown = HeapBuffer(larger);
      } catch (const std::bad_alloc&) {
        ThrowIo("Cannot read", path, ENOMEM);
      }
      std::memcpy(grown.get(), contents.data.get(), contents.size);
      contents.data = std::move(grown);
      capacity = larger;
    }
  }
  return contents;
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

}  // namespace pchdupes::platform
