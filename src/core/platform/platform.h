// The operating system, as the library sees it: directory entries and their
// kinds, whole files, the running program's path, report files put in place
// whole, and for acting on duplicates: what a path is, moving entries without
// ever replacing one, the desktop Trash, and a log kept on disk line by line.
// Every system call of the library lives behind this header, so another
// system needs another implementation of it and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <stdexcept>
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

// Memory for many files' contents, handed out from large blocks that the
// system may back with huge pages. A search holds thousands of small files
// at once, and faulting their memory in page by page costs more than reading
// them. One per thread.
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

// Sets the C library's allocator up for a search, which makes a few small
// objects per patch on each of its loading threads and a few large arrays
// that grow. glibc would give each thread a heap of its own that grows a page
// at a time, with a system call for every step, and would map every large
// array afresh each time it grows, each new page faulted in one by one. So:
// one heap for all threads, grown 64 MiB at a time, and arrays below 32 MiB
// kept in it. Only address space is taken ahead; pages become memory when
// touched. For the whole process, and for good; where the allocator has no
// such settings, nothing happens.
void TuneHeapForSearch();

// Asks the system to back what the heap has grown by since the last call with
// huge pages, where it can. A search grows the heap by hundreds of megabytes
// of small objects, and on some machines (virtual ones above all) faulting
// them in one 4 KiB page at a time is a large part of a search's time. To be
// called often while the heap grows (after each patch read, say): it costs
// next to nothing when the heap has not grown, and pages touched before it
// are faulted in as usual. Does nothing before TuneHeapForSearch, or where
// the allocator has no such heap.
void MarkHeapGrowthForHugePages();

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

// The absolute path of the running executable, or an empty string when the
// system does not tell.
std::string ExecutablePath();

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

// Whether a stream is connected to a terminal.
bool IsTerminal(std::FILE* stream);

// The width in columns of the terminal a stream is connected to, or 0 when
// it is not a terminal or the system does not tell.
int TerminalWidth(std::FILE* stream);

// Whether text written out is read as UTF-8: the locale's character set on
// POSIX systems (LC_ALL, LC_CTYPE, LANG); always on Windows, whose console
// PrepareConsole sets to UTF-8.
bool OutputIsUtf8();

// The program's arguments as UTF-8, from main()'s. On Windows these come from
// the UTF-16 command line, since main()'s are in the ANSI code page, which
// cannot hold every name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes the console, if there is one, show UTF-8 and terminal escape
// sequences, until the program exits. Nothing to do on POSIX systems.
void PrepareConsole();

// Ctrl-C: while set, each one calls `handler` (on another thread on
// Windows) instead of ending the program, however many come.
using InterruptHandler = void (*)();
void SetInterruptHandler(InterruptHandler handler);
// Ctrl-C ends the program again.
void RestoreInterrupts();

// The message the system gives for an error number.
std::string ErrorText(int error);

// The per-user folder where a program keeps its data, with `program`'s own
// folder below it (not made here): on Linux $XDG_DATA_HOME, or else
// ~/.local/share; on Windows %LOCALAPPDATA%. Empty when the system does not
// tell.
std::string UserDataFolder(std::string_view program);

// The working folder, or an empty string when the system does not tell.
std::string CurrentDirectory();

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

// What the desktop calls its Trash, for messages: "the Trash", and on
// Windows, where the Trash is the Recycle Bin, "the Recycle Bin".
#ifdef _WIN32
inline constexpr std::string_view kTrashName = "the Recycle Bin";
#else
inline constexpr std::string_view kTrashName = "the Trash";
#endif

// An entry in the desktop Trash: where it lies and the file that tells the
// file manager where it came from (empty where the system keeps no such file;
// on Windows the Recycle Bin's $I file beside its $R file).
struct TrashedEntry {
  std::string path;
  std::string infoPath;
};

// The Trash refused an entry (no Trash on that mount, say). Nothing was
// changed; the entry is never deleted instead.
class ETrashRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Moves an entry (a link as the link itself) to the desktop Trash, where
// the file manager shows it and can restore it, and tells where it went
// (an empty path when it moved but cannot be found there; FindInTrash may
// find it later). `before` is the entry's LinkStatus, by which it is found.
// Throws ETrashRefused.
TrashedEntry MoveToTrash(const std::string& path, const FileStatus& before);

// Looks in the Trashes that could hold an entry trashed from `original`
// for the file with this device and inode.
std::optional<TrashedEntry> FindInTrash(const std::string& original, std::uint64_t device, std::uint64_t inode);

// Whether `entry` is what the Trash keeps of an entry trashed from
// `original` on the file system `device`: the entry lies in the files of a
// Trash folder that such an entry goes to (on Windows: a $R file of the
// user's Recycle Bin folder on that volume), and its info file is that
// Trash's own record of that very entry (in the Trash's info folder, by the
// entry's name; on Windows the $I file beside it), naming `original`. A
// journal is read from the disk: what fails this is neither put back nor
// has its info file removed.
bool IsTrashRecordOf(const TrashedEntry& entry, const std::string& original, std::uint64_t device);

// Removes the info file of a trashed entry that is back in its place, so
// that the file manager shows no entry with nothing behind it. Only for an
// entry that passed IsTrashRecordOf.
void RemoveTrashInfo(const TrashedEntry& entry);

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
