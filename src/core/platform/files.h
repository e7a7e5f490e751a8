// Files and folders as the library sees them: path forms, directory entries
// and their kinds, whole files, what a path is at one moment, report files
// put in place whole, and a log kept on disk line by line. Every system call
// of the library lives behind the platform headers, so another system needs
// another implementation of them and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pchdupes::platform {

// The path separator the program writes, and every one it reads: on
// Windows '\' is written, and '/' is read as well.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif
constexpr bool IsSeparator(char c) { return c == kSeparator || c == '/'; }

// Whether `path` is a drive's root folder ("C:\"), which would name another
// folder without its separator. Never on POSIX systems.
bool IsDriveRoot(std::string_view path);

// `path` made absolute against the current folder, or as it is when that
// fails.
std::string AbsolutePath(const std::string& path);

enum class EntryKind {
  Directory,  // a directory itself, never a link to one
  File,       // a regular file, never a link to one
  Link,       // a symbolic link, whatever it points to
  Other,      // a FIFO, a socket, a device, or a kind the system did not tell
};

struct DirEntry {
  std::string name;
  EntryKind kind;
};

// The entries of a directory, "." and ".." left out, in the system's order.
// Returns false, and leaves `entries` empty, when it cannot be listed.
bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries);

// Whether `path` names a directory, following links.
bool IsDirectory(const std::string& path);

// A file's whole contents. The buffer has one byte of room past `size`.
// It may share a block of memory with other files' contents (see
// TextBlocks); the block lives as long as any of them.
struct FileContents {
  std::shared_ptr<char> data;
  std::size_t size = 0;
};

// Memory for many files' contents, handed out from blocks that the system
// may back with huge pages. A search holds thousands of small files at once,
// and faulting their memory in page by page costs more than reading them.
// The blocks start small and grow to one huge page, so that what a thread
// holds beyond its files is at most about one block. One per thread.
class TextBlocks {
public:
  TextBlocks() = default;
  TextBlocks(const TextBlocks&) = delete;
  TextBlocks& operator=(const TextBlocks&) = delete;

  // `size` bytes that stay valid as long as the returned pointer or a copy.
  std::shared_ptr<char> Allocate(std::size_t size);

  // Hands the current block out again from its start: for blocks that hold
  // one file at a time, read, taken apart and let go before the next. What
  // was allocated before must no longer be in use.
  void Reuse() { used_ = 0; }

private:
  std::shared_ptr<char> block_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

// The largest file ReadWholeFile takes. Patches are a few kilobytes; a
// bigger file (a sparse one of terabytes, say) would otherwise exhaust the
// memory and end the whole run.
inline constexpr std::size_t kMaxReadSize = std::size_t{1} << 30;

// Reads a regular file (or a link to one) whole. Anything else, a FIFO or a
// device among them, is refused without being opened, so reading never
// blocks; so is a file larger than kMaxReadSize, or one that cannot be held
// in memory. Throws EInOutError naming the path and the reason.
// `knownKind` is what the directory listing said the entry is; for a
// regular file the check before opening is skipped. `blocks`, when given,
// provides the memory.
FileContents ReadWholeFile(const std::string& path, EntryKind knownKind = EntryKind::Other,
                           TextBlocks* blocks = nullptr);

// A new, empty temporary file in the folder of `target`, open for writing.
// Throws EInOutError naming `target` when it cannot be made.
struct TempFile {
  std::FILE* file = nullptr;
  std::string path;
};
TempFile CreateTempFileBeside(const std::string& target);

// Puts a finished temporary file in place of `target`, replacing it.
// Throws EInOutError naming `target`.
void ReplaceFile(const std::string& tempPath, const std::string& target);

// Removes a file, ignoring failure.
void RemoveFile(const std::string& path) noexcept;

// The message the system gives for an error number.
std::string ErrorText(int error);

// Whether a path is absolute on this system.
bool IsAbsolutePath(std::string_view path);

// `path` made absolute against the absolute folder `base`, lexically: an
// absolute path as it is, any other below `base`; on Windows a path from
// the root of the current drive ("\x", "/x") from the root of `base`'s,
// and one on a drive's current folder ("C:x") below `base` when that is on
// the drive, else from the drive's root.
std::string AbsoluteFrom(std::string_view base, std::string_view path);

// How much of a path is its root, which names no folder of its own: "/" on
// POSIX systems; on Windows "C:\", "C:", "\", "\\server\share\" and the
// \\?\ forms. 0 for a relative path.
std::size_t RootLength(std::string_view path);

// Whether two names of entries, or two paths, are the same to the file
// system as far as their text tells: byte for byte on POSIX systems, and on
// Windows, whose file systems ignore case, without regard to case.
bool SameEntryName(std::string_view a, std::string_view b);

// What a path is at one moment.
struct FileStatus {
  bool exists = false;
  EntryKind kind = EntryKind::Other;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // the last change of the content, in ns since 1970
  std::int64_t changedNs = 0;   // the last change of anything about the file (moves with every write)
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  // Whether both name the same file (a hard link or the same path).
  bool SameFile(const FileStatus& other) const {
    return exists && other.exists && device == other.device && inode == other.inode;
  }
  // Whether nothing about the file has changed between the two looks.
  bool Unchanged(const FileStatus& other) const {
    return SameFile(other) && kind == other.kind && size == other.size && modifiedNs == other.modifiedNs &&
           changedNs == other.changedNs;
  }
};

// The entry itself; a link is a link.
FileStatus LinkStatus(const std::string& path);
// What the path leads to, following links.
FileStatus Status(const std::string& path);

// What a symbolic link points to. Throws EInOutError.
std::string ReadLink(const std::string& path);

// Makes a folder and those above it that are missing. Throws EInOutError.
void MakeDirectories(const std::string& path);

// A file that is only appended to, each Append on the disk before it returns
// unless told not to wait.
class DurableLog {
public:
  // Creates the file, which must not exist yet, readable and writable by
  // its owner only, and writes its folder's entries to the disk, so that a
  // power cut cannot lose the file. Throws EInOutError.
  static DurableLog CreateNew(const std::string& path);
  // Opens a file to add to it. Throws EInOutError.
  static DurableLog OpenToAppend(const std::string& path);
  // Whether a user other than the one running the program can write the
  // file (owns it, or its group or anyone may write it): such a file may
  // say anything, so nothing it says is acted on. Never on Windows, whose
  // files are kept private by the folders they are made in.
  bool OthersCanWrite() const;

  DurableLog(DurableLog&& other) noexcept;
  DurableLog& operator=(DurableLog&& other) noexcept;
  DurableLog(const DurableLog&) = delete;
  DurableLog& operator=(const DurableLog&) = delete;
  ~DurableLog();

  // Writes `text` whole and, with `wait`, waits until it is on the disk.
  // Throws EInOutError, and then the file is as it was.
  void Append(std::string_view text, bool wait = true);
  const std::string& Path() const { return path_; }

private:
  DurableLog(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_ = -1;
  std::string path_;
};

}  // namespace pchdupes::platform
