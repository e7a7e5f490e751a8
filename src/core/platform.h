// The operating system, as the search sees it: directory entries and their
// kinds, whole files, the running program's path, and report files put in
// place whole. Every system call of the library lives behind this header, so
// another system needs another implementation of it and nothing else.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pchdupes::platform {

// The path separator, and the one the root of the file system consists of.
inline constexpr char kSeparator = '/';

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

// The width in columns of the terminal a stream is connected to, or 0 when
// it is not a terminal or the system does not tell.
int TerminalWidth(std::FILE* stream);

// The message the system gives for an error number.
std::string ErrorText(int error);

}  // namespace pchdupes::platform
