// The operating system, as the search sees it: directory entries and their
// kinds, whole files, the running program's path, and report files put in
// place whole. Every system call of the library lives behind this header, so
// another system needs another implementation of it and nothing else.
#pragma once

#include <cstddef>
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

}  // namespace pchdupes::platform
