// The platform unit on Windows. Paths are UTF-8 inside the program and
// UTF-16 at every system call; long ones are given in the \\?\ form.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <knownfolders.h>
// windows.h makes ReplaceFile a macro for ReplaceFileW, which would rename
// ours and break the link.
#undef ReplaceFile

#include <winioctl.h>
#include <winternl.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "platform/file_contents.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/platform_windows.h"

namespace pchdupes::platform {

using detail::ThrowIo;

namespace windows {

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

namespace {

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// What GetFullPathNameW makes of a path it must work out against the
// current drive ("\x", "C:x"): rare, and left to the system.
std::wstring FullPathBySystem(const std::wstring& wide) {
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  return full;
}

}  // namespace

// Every path goes to the system in the \\?\ form: full, with backslashes,
// "." and ".." worked out here. Without it the system "normalises" a path:
// it drops the dot that ends a folder's name ("Folder dot.\a.pch" names
// "Folder dot\a.pch") and the spaces and dots that end the path, so an entry
// the listing named could not be opened or moved by that name, and a long
// path would meet MAX_PATH.
std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Wide(path);
  if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  const auto isDrivePath = [](const std::wstring& w) {
    return w.size() >= 3 && IsDriveLetter(w[0]) && w[1] == L':' && w[2] == L'\\';
  };
  const auto isUncPath = [](const std::wstring& w) { return w.starts_with(L"\\\\"); };
  if (!isDrivePath(wide) && !isUncPath(wide)) {
    if (wide[0] == L'\\' || (wide.size() >= 2 && wide[1] == L':')) {
      wide = FullPathBySystem(wide);
    } else {
      std::wstring current = Wide(CurrentDirectory());
      if (current.starts_with(L"\\\\?\\UNC\\")) current = L"\\\\" + current.substr(8);
      else if (current.starts_with(L"\\\\?\\")) current = current.substr(4);
      if (!current.empty() && current.back() != L'\\') current += L'\\';
      wide = current + wide;
    }
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
    if (!isDrivePath(wide) && !isUncPath(wide)) return wide;
  }
  // The root ("C:\" or "\\server\share\") stays; below it, empty and "."
  // parts go and ".." takes the part before it away (never the root).
  std::wstring system;
  std::size_t rest = 0;
  if (isDrivePath(wide)) {
    system = L"\\\\?\\" + wide.substr(0, 3);
    rest = 3;
  } else {
    std::size_t cut = wide.find(L'\\', 2);
    if (cut != std::wstring::npos) cut = wide.find(L'\\', cut + 1);
    if (cut == std::wstring::npos) cut = wide.size();
    system = L"\\\\?\\UNC\\" + wide.substr(2, cut - 2) + L"\\";
    rest = cut;
  }
  const std::size_t rootLength = system.size();
  while (rest < wide.size()) {
    std::size_t end = wide.find(L'\\', rest);
    if (end == std::wstring::npos) end = wide.size();
    const std::wstring_view part(wide.data() + rest, end - rest);
    if (part == L"..") {
      if (system.size() > rootLength) {
        system.pop_back();
        system.erase(system.rfind(L'\\') + 1);
      }
    } else if (!part.empty() && part != L".") {
      system.append(part);
      system += L'\\';
    }
    rest = end + 1;
  }
  if (system.size() > rootLength) system.pop_back();
  return system;
}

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
  throw EInOutError(what, path, SystemErrorText(error));
}

}  // namespace windows

using namespace windows;

namespace {

// For what the program finds wrong itself, in the C library's words.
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

int TerminalWidth(std::FILE* stream) {
  const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (handle == -1 || !::GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(handle), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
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

// Windows has no huge pages for an ordinary program: the heap will do.
std::shared_ptr<char> detail::NewTextBlock(std::size_t size) { return HeapBuffer(size); }

// The heap of Windows is shared by every thread already.
void TuneHeapForSearch() {}
// Windows gives huge pages only to a process with the privilege to lock memory.
void MarkHeapGrowthForHugePages() {}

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
  // Only the size and whether it is a folder: GetFileInformationByHandle
  // would also ask for the volume's serial number, which is a round trip to
  // the volume's driver for every file (under Wine several, through the
  // mount manager: most of a search's time).
  FILE_STANDARD_INFO info;
  if (!::GetFileInformationByHandleEx(file.get(), FileStandardInfo, &info, sizeof info))
    ThrowSystem("Cannot read", path, ::GetLastError());
  if (info.Directory) ThrowIo("Cannot read", path, EISDIR);

  const std::uint64_t fileSize = static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
  if (fileSize > kMaxReadSize) ThrowIo("Cannot read", path, EFBIG);

  return detail::ReadToEnd(path, static_cast<std::size_t>(fileSize), blocks, [&](char* buffer, std::size_t wanted) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, static_cast<DWORD>(wanted), &got, nullptr))
      ThrowSystem("Cannot read", path, ::GetLastError());
    return static_cast<std::size_t>(got);
  });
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

bool OutputIsUtf8() { return true; }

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

std::string UserDataFolder(std::string_view program) {
  PWSTR folder = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  std::string path;
  if (SUCCEEDED(hr) && folder != nullptr) path = Utf8(folder);
  ::CoTaskMemFree(folder);
  if (path.empty()) return {};
  if (path.back() != '\\') path += '\\';
  return path + std::string(program);
}

std::string CurrentDirectory() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring path(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, path.data());
  if (length == 0 || length >= needed) return {};
  path.resize(length);
  return Utf8(path);
}

bool IsAbsolutePath(std::string_view path) {
  // "C:\..." or "\\server\share\..." (the \\?\ forms too). "\x" and "C:x"
  // are not: they depend on the current drive, or on its current folder.
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && IsSeparator(path[2]);
  return drive || (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

namespace {

// 100 ns intervals from 1601, the system's time, to ns from 1970.
std::int64_t NsSince1970(std::int64_t systemTime) {
  constexpr std::int64_t kIntervalsTo1970 = 116444736000000000;
  return (systemTime - kIntervalsTo1970) * 100;
}

std::int64_t NsSince1970(const FILETIME& time) {
  return NsSince1970(static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime));
}

// Opens an entry only to look at it, a link as the link itself unless
// `followLinks`; folders too.
HANDLE OpenToLookAt(const std::string& path, bool followLinks) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return ::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags, nullptr);
}

FileStatus StatusOf(const std::string& path, bool followLinks) {
  FileStatus status;
  Handle entry(OpenToLookAt(path, followLinks));
  if (!entry.valid()) {
    // An entry that cannot even be opened to look at (a system file in
    // use, say) is still there; only its identity is unknown.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) return status;
    status.exists = true;
    status.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory : EntryKind::File;
    if (!followLinks && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) status.kind = EntryKind::Other;
    status.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    status.modifiedNs = status.changedNs = NsSince1970(data.ftLastWriteTime);
    return status;
  }
  return StatusOfHandle(entry.get(), followLinks);
}

}  // namespace

namespace {

// The serial number GetFileInformationByHandle gives a volume, by the
// volume's 64-bit number that FileIdInfo gives without asking the volume.
// Asking the volume goes to its driver each time (under Wine, several round
// trips through the mount manager: most of the time of a move), and the
// serial numbers are what journals hold as devices, so each volume is asked
// once.
class VolumeSerials {
public:
  std::optional<DWORD> Find(ULONGLONG volume) {
    const std::lock_guard lock(mutex_);
    for (const auto& [known, serial] : serials_)
      if (known == volume) return serial;
    return std::nullopt;
  }
  void Add(ULONGLONG volume, DWORD serial) {
    const std::lock_guard lock(mutex_);
    serials_.emplace_back(volume, serial);
  }

private:
  std::mutex mutex_;
  std::vector<std::pair<ULONGLONG, DWORD>> serials_;
};

VolumeSerials& KnownVolumes() {
  static VolumeSerials volumes;
  return volumes;
}

// FILE_INTERNAL_INFORMATION, which only the driver kit's headers declare:
// the 64-bit index GetFileInformationByHandle gives.
struct InternalInformation {
  LARGE_INTEGER index;
};
constexpr auto kInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);

// What GetFileInformationByHandle gives for an entry, made from what the
// entry itself keeps and a volume's serial number known beforehand.
BY_HANDLE_FILE_INFORMATION InformationOf(const FILE_BASIC_INFO& basic, const FILE_STANDARD_INFO& standard,
                                         DWORD volume, std::uint64_t index) {
  BY_HANDLE_FILE_INFORMATION info{};
  info.dwFileAttributes = basic.FileAttributes;
  info.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
  info.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart >> 32);
  info.dwVolumeSerialNumber = volume;
  info.nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(standard.EndOfFile.QuadPart) >> 32);
  info.nFileSizeLow = static_cast<DWORD>(standard.EndOfFile.QuadPart);
  info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  info.nFileIndexLow = static_cast<DWORD>(index);
  info.nNumberOfLinks = standard.NumberOfLinks;
  return info;
}

// What GetFileInformationByHandle gives, from what the file system keeps in
// the entry itself, where it can: the attributes, the size, the last write
// and the index, with the volume's serial number from KnownVolumes.
bool EntryInformation(HANDLE entry, BY_HANDLE_FILE_INFORMATION& info, FILE_BASIC_INFO& basic,
                      std::optional<DWORD> volume) {
  FILE_ID_INFO id;
  FILE_STANDARD_INFO standard;
  if (volume) {
    InternalInformation internal;
    IO_STATUS_BLOCK io{};
    if (::GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) &&
        ::GetFileInformationByHandleEx(entry, FileStandardInfo, &standard, sizeof standard) &&
        NT_SUCCESS(::NtQueryInformationFile(entry, &io, &internal, sizeof internal, kInternalInformation))) {
      info = InformationOf(basic, standard, *volume, static_cast<std::uint64_t>(internal.index.QuadPart));
      return true;
    }
  }
  std::uint64_t high = 0, low = 0;
  const bool haveId = ::GetFileInformationByHandleEx(entry, FileIdInfo, &id, sizeof id) != 0;
  if (haveId) {
    std::memcpy(&low, id.FileId.Identifier, sizeof low);
    std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
  }
  const std::optional<DWORD> serial = haveId ? KnownVolumes().Find(id.VolumeSerialNumber) : std::nullopt;
  // A 128-bit index (ReFS) is not the one the volume gives in 64 bits.
  if (haveId && high == 0 && serial && ::GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) &&
      ::GetFileInformationByHandleEx(entry, FileStandardInfo, &standard, sizeof standard)) {
    info = InformationOf(basic, standard, *serial, low);
    return true;
  }
  if (!::GetFileInformationByHandle(entry, &info)) return false;
  if (haveId && high == 0 && !serial) KnownVolumes().Add(id.VolumeSerialNumber, info.dwVolumeSerialNumber);
  if (!::GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic)) {
    basic = FILE_BASIC_INFO{};
    basic.ChangeTime.QuadPart = static_cast<LONGLONG>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                                      info.ftLastWriteTime.dwLowDateTime);
  }
  return true;
}

}  // namespace

FileStatus windows::StatusOfHandle(HANDLE entry, bool followLinks, DWORD* attributes, std::optional<DWORD> volume) {
  FileStatus status;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  if (!EntryInformation(entry, info, basic, volume)) return status;
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  status.exists = true;
  status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  status.modifiedNs = NsSince1970(info.ftLastWriteTime);
  status.changedNs = NsSince1970(basic.ChangeTime.QuadPart);
  status.device = info.dwVolumeSerialNumber;
  status.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!followLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      ::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag) &&
      IsReparseTagNameSurrogate(tag.ReparseTag))
    status.kind = EntryKind::Link;
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    status.kind = EntryKind::Directory;
  else if (::GetFileType(entry) == FILE_TYPE_DISK)
    status.kind = EntryKind::File;
  return status;
}

FileStatus LinkStatus(const std::string& path) { return StatusOf(path, false); }

FileStatus Status(const std::string& path) { return StatusOf(path, true); }

namespace {

// The reparse data of symbolic links and junctions (REPARSE_DATA_BUFFER,
// which only the driver kit's headers declare). The names are UTF-16 in
// `names`, at offsets in bytes.
struct LinkReparseData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
};

}  // namespace

std::string ReadLink(const std::string& path) {
  Handle link(OpenToLookAt(path, false));
  if (!link.valid()) ThrowSystem("Cannot read the link", path, ::GetLastError());
  return LinkText(link.get(), path);
}

std::string windows::LinkText(HANDLE link, const std::string& path) {
  std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &got, nullptr))
    ThrowSystem("Cannot read the link", path, ::GetLastError());
  LinkReparseData data;
  if (got < sizeof data) ThrowIo("Cannot read the link", path, EINVAL);
  std::memcpy(&data, buffer.data(), sizeof data);
  // A symbolic link has its flags before the names; a junction does not.
  std::size_t names = sizeof data;
  if (data.tag == IO_REPARSE_TAG_SYMLINK)
    names += sizeof(ULONG);
  else if (data.tag != IO_REPARSE_TAG_MOUNT_POINT)
    ThrowIo("Cannot read the link", path, EINVAL);
  auto name = [&](WORD offset, WORD length) {
    if (names + offset + length > got) ThrowIo("Cannot read the link", path, EINVAL);
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer.data() + names + offset, text.size() * sizeof(wchar_t));
    return text;
  };
  // The name as it was given, where the link keeps it; else the system's
  // own form, without its \??\ prefix.
  std::wstring target = name(data.printOffset, data.printLength);
  if (target.empty()) {
    target = name(data.substituteOffset, data.substituteLength);
    if (target.starts_with(L"\\??\\")) target.erase(0, 4);
  }
  return Utf8(target);
}

std::size_t RootLength(std::string_view path) {
  std::size_t at = 0;
  if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) {
    at = 4;
    if (path.substr(at, 4) == "UNC\\") {
      at += 4;
    } else {
      return path.size() >= at + 2 && path[at + 1] == ':' ? at + 2 + (path.size() > at + 2) : at;
    }
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    at = 2;
  } else {
    if (path.size() >= 2 && path[1] == ':') return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
  }
  // \\server\share\: the server and the share are the root.
  for (int part = 0; part < 2 && at < path.size(); ++part) {
    while (at < path.size() && !IsSeparator(path[at])) ++at;
    if (at < path.size()) ++at;
  }
  return at;
}

std::string AbsoluteFrom(std::string_view base, std::string_view path) {
  if (IsAbsolutePath(path)) return std::string(path);
  std::string whole(base);
  if (!path.empty() && IsSeparator(path.front())) {
    // From the root of base's drive (or share), without its separator.
    whole.resize(RootLength(base));
    while (!whole.empty() && IsSeparator(whole.back())) whole.pop_back();
    return whole.append(path);
  }
  if (path.size() >= 2 && path[1] == ':') {
    // "C:x": below base when base is on that drive, else from its root.
    if (base.size() >= 2 && SameEntryName(base.substr(0, 2), path.substr(0, 2)))
      path.remove_prefix(2);
    else
      return std::string(path.substr(0, 2)) + kSeparator + std::string(path.substr(2));
  }
  if (whole.empty() || !IsSeparator(whole.back())) whole.push_back(kSeparator);
  return whole.append(path);
}

bool SameEntryName(std::string_view a, std::string_view b) {
  const std::wstring wideA = Wide(a), wideB = Wide(b);
  return ::CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

void MakeDirectories(const std::string& path) {
  if (path.empty() || path.size() <= RootLength(path)) return;
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ThrowIo("Cannot make the folder", path, ENOTDIR);
    return;
  }
  std::size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  if (end > 0) MakeDirectories(path.substr(0, end));
  if (!::CreateDirectoryW(SystemPath(path).c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) ThrowSystem("Cannot make the folder", path, error);
  }
}

DurableLog DurableLog::CreateNew(const std::string& path) {
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowSystem("Cannot create", path, ::GetLastError());
  return DurableLog(reinterpret_cast<std::intptr_t>(file), path);
}

bool DurableLog::OthersCanWrite() const { return false; }

DurableLog DurableLog::OpenToAppend(const std::string& path) {
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowSystem("Cannot write", path, ::GetLastError());
  return DurableLog(reinterpret_cast<std::intptr_t>(file), path);
}

DurableLog::DurableLog(DurableLog&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

DurableLog& DurableLog::operator=(DurableLog&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

DurableLog::~DurableLog() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void DurableLog::Append(std::string_view text, bool wait) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER end{};
  const bool endKnown = ::SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_END) != 0;
  try {
    while (!text.empty()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), DWORD{1} << 30));
      if (!::WriteFile(file, text.data(), chunk, &written, nullptr)) ThrowSystem("Cannot write", path_, ::GetLastError());
      text.remove_prefix(written);
    }
    if (wait && !::FlushFileBuffers(file)) ThrowSystem("Cannot write", path_, ::GetLastError());
  } catch (...) {
    // A line cut short by a full disk would run into the next one.
    if (endKnown && ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file))
      ::FlushFileBuffers(file);
    throw;
  }
}

}  // namespace pchdupes::platform
