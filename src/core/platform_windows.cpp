// The platform unit on Windows. Paths are UTF-8 inside the program and
// UTF-16 at every system call; long ones are given in the \\?\ form.
#include <windows.h>
#include <shellapi.h>
// windows.h makes ReplaceFile a macro for ReplaceFileW, which would rename
// ours and break the link.
#undef ReplaceFile

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "errors.h"
#include "platform.h"

namespace pchdupes::platform {

namespace {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// Shorter paths are given to the system as they are, '/' and all. Longer
// ones would meet MAX_PATH (less room for a file name, as creating a folder
// or listing one with "\*" needs), so they go in the \\?\ form, which takes
// only full paths with backslashes.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Wide(path);
  if (wide.size() < kShortPathLimit || wide.starts_with(L"\\\\?\\")) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  if (full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The system's message for an error code, on one line and without the
// closing full stop, like the C library's messages.
std::string SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::string text = length > 0 ? Utf8(std::wstring_view(buffer, length)) : "error " + std::to_string(error);
  ::LocalFree(buffer);
  while (!text.empty() && std::strchr(" .\r\n", text.back()) != nullptr) text.pop_back();
  return text;
}

[[noreturn]] void ThrowSystem(const std::string& what, const std::string& path, DWORD error) {
  throw EInOutError(what + " " + path + ": " + SystemErrorText(error));
}

// For what the program finds wrong itself, in the C library's words.
[[noreturn]] void ThrowIo(const std::string& what, const std::string& path, int error) {
  throw EInOutError(what + " " + path + ": " + ErrorText(error));
}

class Handle {
public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
  HANDLE handle_;
};

EntryKind KindOf(const WIN32_FIND_DATAW& data) {
  const DWORD attributes = data.dwFileAttributes;
  // Symbolic links, junctions and mount points stand for another entry, and
  // are links; other reparse points (a cloud file's placeholder, say) are
  // what they hold.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0))
    return EntryKind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
  return EntryKind::File;
}

}  // namespace

std::string ErrorText(int error) { return std::strerror(error); }

bool IsTerminal(std::FILE* stream) {
  const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
  DWORD mode = 0;
  return handle != -1 && ::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

bool IsDriveRoot(std::string_view path) {
  return path.size() >= 2 && IsSeparator(path.back()) && path[path.size() - 2] == ':';
}

std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return Utf8(full);
}

bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries) {
  entries.clear();
  std::string pattern = path;
  if (pattern.empty() || !IsSeparator(pattern.back())) pattern.push_back(kSeparator);
  pattern.push_back('*');
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileExW(SystemPath(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // A drive's root folder has not even "." and "..", so an empty one lists
  // nothing at all.
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
    entries.push_back(DirEntry{Utf8(name), KindOf(data)});
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return true;
}

bool IsDirectory(const std::string& path) {
  // A link to a folder has the folder's attribute too, so links are
  // followed here as on POSIX systems.
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

constexpr std::size_t kBlockSize = std::size_t{4} << 20;
// Larger contents get memory of their own, so a block is not left mostly
// empty by one big file.
constexpr std::size_t kLargestFromBlock = kBlockSize / 8;

std::shared_ptr<char> HeapBuffer(std::size_t size) {
  std::shared_ptr<char[]> buffer(new char[size]);
  return std::shared_ptr<char>(buffer, buffer.get());
}

}  // namespace

std::shared_ptr<char> TextBlocks::Allocate(std::size_t size) {
  if (size > kLargestFromBlock) return HeapBuffer(size);
  if (!block_ || capacity_ - used_ < size) {
    block_ = HeapBuffer(kBlockSize);
    used_ = 0;
    capacity_ = kBlockSize;
  }
  std::shared_ptr<char> piece(block_, block_.get() + used_);
  used_ += (size + 7) & ~std::size_t{7};
  return piece;
}

FileContents ReadWholeFile(const std::string& path, EntryKind knownKind, TextBlocks* blocks) {
  const std::wstring systemPath = SystemPath(path);
  // Whatever is not known to be a regular file is looked at before it is
  // opened: opening a device can have effects of its own.
  if (knownKind != EntryKind::File) {
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) ThrowSystem("Cannot read", path, ::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ThrowIo("Cannot read", path, EISDIR);
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) ThrowIo("Cannot read", path, EINVAL);
  }

  Handle file(::CreateFileW(systemPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) ThrowSystem("Cannot read", path, ::GetLastError());
  // A name such as "con.pch" can still open a device; it is never read.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) ThrowIo("Cannot read", path, EINVAL);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file.get(), &info)) ThrowSystem("Cannot read", path, ::GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ThrowIo("Cannot read", path, EISDIR);

  const std::uint64_t fileSize = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (fileSize > kMaxReadSize) ThrowIo("Cannot read", path, EFBIG);

  // One read of the size the file has, plus one byte that tells whether it
  // has grown meanwhile; the extra byte is also the room the caller needs.
  const auto expected = static_cast<std::size_t>(fileSize);
  std::size_t capacity = expected + 1;
  FileContents contents;
  try {
    contents.data = blocks != nullptr ? blocks->Allocate(capacity) : HeapBuffer(capacity);
  } catch (const std::bad_alloc&) {
    ThrowIo("Cannot read", path, ENOMEM);
  }
  for (;;) {
    const std::size_t wanted = capacity - contents.size;
    DWORD got = 0;
    if (!::ReadFile(file.get(), contents.data.get() + contents.size, static_cast<DWORD>(wanted), &got, nullptr))
      ThrowSystem("Cannot read", path, ::GetLastError());
    if (got == 0) break;
    contents.size += got;
    // A file that gives less than asked for is at its end.
    if (got < wanted && contents.size == expected) break;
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
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Utf8(path);
    }
    path.resize(path.size() * 2);
  }
}

TempFile CreateTempFileBeside(const std::string& target) {
  static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = target + ".";
    for (int i = 0; i < 6; ++i) path.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    const std::wstring systemPath = SystemPath(path);
    const HANDLE handle = ::CreateFileW(systemPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      ThrowSystem("Cannot write", target, error);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(handle);
      ::DeleteFileW(systemPath.c_str());
      ThrowIo("Cannot write", target, EMFILE);
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
      const int error = errno;
      ::_close(fd);
      ::DeleteFileW(systemPath.c_str());
      ThrowIo("Cannot write", target, error);
    }
    return TempFile{file, std::move(path)};
  }
  ThrowSystem("Cannot write", target, ERROR_FILE_EXISTS);
}

void ReplaceFile(const std::string& tempPath, const std::string& target) {
  const std::wstring systemTarget = SystemPath(target);
  if (::MoveFileExW(SystemPath(tempPath).c_str(), systemTarget.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
  const DWORD error = ::GetLastError();
  // The system only says "access is denied" when a folder is in the way.
  const DWORD attributes = ::GetFileAttributesW(systemTarget.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    ThrowIo("Cannot write", target, EISDIR);
  ThrowSystem("Cannot write", target, error);
}

void RemoveFile(const std::string& path) noexcept { ::DeleteFileW(SystemPath(path).c_str()); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

namespace {

// What PrepareConsole changed, to be put back when the program exits: the
// console outlives the program, and the shell in it has its own settings.
struct ConsoleState {
  UINT codePage = 0;
  HANDLE streams[2] = {nullptr, nullptr};
  DWORD modes[2] = {0, 0};
} savedConsole;

void RestoreConsole() {
  if (savedConsole.codePage != 0) ::SetConsoleOutputCP(savedConsole.codePage);
  for (int i = 0; i < 2; ++i)
    if (savedConsole.streams[i] != nullptr) ::SetConsoleMode(savedConsole.streams[i], savedConsole.modes[i]);
}

}  // namespace

void PrepareConsole() {
  bool changed = false;
  const UINT codePage = ::GetConsoleOutputCP();
  if (codePage != 0 && codePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    savedConsole.codePage = codePage;
    changed = true;
  }
  const DWORD streams[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 2; ++i) {
    const HANDLE stream = ::GetStdHandle(streams[i]);
    DWORD mode = 0;
    if (stream == INVALID_HANDLE_VALUE || stream == nullptr || !::GetConsoleMode(stream, &mode)) continue;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) continue;
    if (::SetConsoleMode(stream, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      savedConsole.streams[i] = stream;
      savedConsole.modes[i] = mode;
      changed = true;
    }
  }
  if (changed) std::atexit(RestoreConsole);
}

namespace {

std::atomic<InterruptHandler> interruptHandler{nullptr};
bool consoleHandlerSet = false;

// The console calls this on a thread of its own. Unlike a handler set with
// signal(), which the C library resets after the first Ctrl-C, it stays.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (const InterruptHandler handler = interruptHandler.load()) handler();
  return TRUE;
}

}  // namespace

void SetInterruptHandler(InterruptHandler handler) {
  interruptHandler.store(handler);
  if (!consoleHandlerSet) consoleHandlerSet = ::SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

void RestoreInterrupts() {
  if (consoleHandlerSet) ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  consoleHandlerSet = false;
  interruptHandler.store(nullptr);
}

}  // namespace pchdupes::platform
