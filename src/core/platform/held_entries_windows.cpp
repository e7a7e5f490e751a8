// Held entries on Windows. Every name below a held folder is opened by
// NtCreateFile relative to the folder's handle, never by a path: the Win32
// calls take only paths, which a link put in place of a folder above could
// redirect. A held folder is open without FILE_SHARE_DELETE, and so are the
// folders opened on the way to it, so none of them can be renamed or
// removed while it is held. A held entry is open without FILE_SHARE_WRITE or
// FILE_SHARE_DELETE, so no one can write to it, rename it or remove it while
// it is held, and it is renamed and removed through its own handle.
#include <windows.h>
#include <winternl.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/file_contents.h"
#include "platform/held_entries.h"
#include "platform/platform_windows.h"

namespace pchdupes::platform {

using detail::ThrowIo;
using namespace windows;

struct HeldFolder::State {
  // The folder last; before it, the folders above it that were opened on
  // the way, shared with the HeldFolders they were opened from.
  std::vector<std::shared_ptr<Handle>> chain;
  HANDLE get() const { return chain.back()->get(); }
  // What is asked of the system once, since it cannot change while the
  // folder is held and each asking is a round trip to the system (under
  // Wine, several, through the mount manager).
  struct Asked {
    std::mutex mutex;
    std::wstring nameOnVolume;  // its path on its volume
    std::optional<DWORD> volume;  // its volume's serial number
  };
  // Its name: shared with every HeldFolder of the same folder opened from it.
  std::shared_ptr<Asked> asked = std::make_shared<Asked>();
  // Its volume: shared with every folder opened below it too, which are on
  // the same volume, since the way down refuses mount points (links to a
  // volume). The entries opened in it are on that volume as well.
  std::shared_ptr<Asked> volumeAsked = std::make_shared<Asked>();
};

struct HeldEntry::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::optional<DWORD> volume;  // of the folder it was opened in
  // The folder it was opened in and the name it was opened by. While the
  // entry and that folder are held, neither can be renamed, so the entry
  // is still that folder's entry by that name (see HeldAtItsOpening).
  std::shared_ptr<Handle> openedIn;
  std::string openedAs;
  ~State() { Close(); }
  // A file removed through its handle keeps its name until the handle is
  // closed; it is closed at once, so that the name is free when the removal
  // returns, as on POSIX systems.
  void Close() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
};

HeldFolder::HeldFolder() = default;
HeldFolder::HeldFolder(std::unique_ptr<State> state, std::string path)
    : state_(std::move(state)), path_(std::move(path)) {}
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

// The few NTSTATUS values acted on (ntstatus.h cannot be included beside
// windows.h without more ado).
constexpr NTSTATUS kObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kObjectPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS kObjectNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056);
constexpr NTSTATUS kNotSameDevice = static_cast<NTSTATUS>(0xC00000D4);

// FileDispositionInfoEx, which the headers declare only for newer targets.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

// What a held folder is open for: looking names up in it, and nothing that
// would let its name change.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE | FILE_READ_ATTRIBUTES;
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A held entry is read, renamed and removed through its handle; others may
// only read it meanwhile.
constexpr ACCESS_MASK kEntryAccess = GENERIC_READ | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr ULONG kEntryShare = FILE_SHARE_READ;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kOpenOptions = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;

DWORD ErrorOf(NTSTATUS status) { return ::RtlNtStatusToDosError(status); }

bool IsGone(NTSTATUS status) {
  return status == kObjectNameNotFound || status == kObjectPathNotFound || status == kDeletePending;
}

// `name` of the folder `folder`, opened by the folder's handle.
NTSTATUS OpenAt(HANDLE folder, std::string_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                ULONG options, HANDLE& opened) {
  std::wstring wide = Wide(name);
  opened = INVALID_HANDLE_VALUE;
  // A counted string's length is 16 bits of bytes; no name is that long.
  if (wide.size() > 32767) return static_cast<NTSTATUS>(0xC0000033);  // STATUS_OBJECT_NAME_INVALID
  UNICODE_STRING text;
  text.Buffer = wide.data();
  text.Length = text.MaximumLength = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  const NTSTATUS status = ::NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, share, disposition, options | kOpenOptions, nullptr, 0);
  if (NT_SUCCESS(status)) opened = handle;
  return status;
}

// Renames what `entry` is open on to `name` of the folder `folder`, by the
// folder's handle; never replaces anything. (SetFileInformationByHandle
// would take the folder's handle too, but Wine's turns the name into a
// path from the current folder.)
NTSTATUS RenameTo(HANDLE entry, HANDLE folder, std::string_view name) {
  const std::wstring wide = Wide(name);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + wide.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<ULONG>(wide.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, wide.data(), info->FileNameLength);
  IO_STATUS_BLOCK io{};
  return ::NtSetInformationFile(entry, &io, info, static_cast<ULONG>(buffer.size()), FileRenameInformation);
}

std::string Joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && !IsSeparator(path.back())) path += kSeparator;
  return path.append(name);
}

// The next name of a relative path, taking it off the front.
std::string_view NextName(std::string_view& rest) {
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && !IsSeparator(rest[end])) ++end;
  const std::string_view name = rest.substr(0, end);
  rest.remove_prefix(end);
  return name;
}

// One name of a folder: a ':' would name a stream of a file, and a
// separator another folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\0\\/:", 4)) == std::string_view::npos;
}

// An entry's attributes, from the entry alone: GetFileInformationByHandle
// would ask the volume for its serial number too, a round trip to its
// driver on every call.
bool AttributesOf(HANDLE handle, DWORD& attributes) {
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return false;
  attributes = basic.FileAttributes;
  return true;
}

bool IsNameSurrogate(HANDLE handle, DWORD attributes) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
         IsReparseTagNameSurrogate(tag.ReparseTag);
}

// Refuses what was opened as a folder on the way when it is a link (a
// symbolic link, a junction, a mount point: what stands for another entry)
// or no folder. Other reparse points (a cloud folder's, say) are the folder
// itself, as the search lists them.
void CheckFolder(HANDLE handle, const std::string& path) {
  DWORD attributes = 0;
  if (!AttributesOf(handle, attributes)) ThrowSystem("Cannot open the folder", path, ::GetLastError());
  if (IsNameSurrogate(handle, attributes)) throw ELinkInPath(path, true);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw ELinkInPath(path, false);
}

HANDLE OpenSubfolder(HANDLE parent, const std::string& name, const std::string& path) {
  HANDLE opened;
  const NTSTATUS status = OpenAt(parent, name, kFolderAccess, kFolderShare, FILE_OPEN, FILE_OPEN_REPARSE_POINT, opened);
  if (!NT_SUCCESS(status)) ThrowSystem("Cannot open the folder", path, ErrorOf(status));
  try {
    CheckFolder(opened, path);
  } catch (...) {
    ::CloseHandle(opened);
    throw;
  }
  return opened;
}

HeldFolder WalkBelow(const HeldFolder& base, std::string_view relative, std::vector<std::string>* made) {
  auto state = std::make_unique<HeldFolder::State>();
  state->chain = base.Get().chain;
  state->volumeAsked = base.Get().volumeAsked;
  if (relative.find_first_not_of("\\/") == std::string_view::npos) {
    // The same folder: what was asked of it holds for this one too.
    state->asked = base.Get().asked;
  }
  std::string path = base.Path();
  std::string below;
  for (std::string_view rest = relative; !rest.empty();) {
    const std::string name(NextName(rest));
    if (name.empty()) break;
    path = Joined(path, name);
    below = below.empty() ? name : below + kSeparator + name;
    if (!IsPlainName(name)) ThrowIo("Cannot open the folder", path, EINVAL);
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (made != nullptr) {
      const NTSTATUS status =
          OpenAt(state->get(), name, kFolderAccess, kFolderShare, FILE_CREATE, FILE_DIRECTORY_FILE, opened);
      if (NT_SUCCESS(status))
        made->push_back(below);
      else if (status != kObjectNameCollision)
        ThrowSystem("Cannot make the folder", path, ErrorOf(status));
    }
    if (opened == INVALID_HANDLE_VALUE) opened = OpenSubfolder(state->get(), name, path);
    state->chain.push_back(std::make_shared<Handle>(opened));
  }
  return HeldFolder(std::move(state), std::move(path));
}

FileStatus StatusOfHeld(HANDLE handle, std::optional<DWORD> volume = std::nullopt) {
  return handle == INVALID_HANDLE_VALUE ? FileStatus{} : StatusOfHandle(handle, false, nullptr, volume);
}

std::optional<DWORD> VolumeOf(HeldFolder::State& folder) {
  HeldFolder::State::Asked& asked = *folder.volumeAsked;
  const std::lock_guard lock(asked.mutex);
  if (!asked.volume) {
    const FileStatus status = StatusOfHandle(folder.get(), false);
    if (status.exists) asked.volume = static_cast<DWORD>(status.device);
  }
  return asked.volume;
}

// Whether the entry is the same file with the same bytes as when checked.
// A rename moves the change time of what it renames, so after a move only
// the content's time and size can tell an edit.
bool SameContent(const FileStatus& now, const FileStatus& checked) {
  return now.SameFile(checked) && now.kind == checked.kind && now.size == checked.size &&
         now.modifiedNs == checked.modifiedNs;
}

// The path of an open entry from its volume's root, as the system names it.
std::wstring NameOnVolume(HANDLE handle) {
  std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
  if (!::GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size())))
    return {};
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
  return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

std::wstring NameOnVolume(HeldFolder::State& folder) {
  HeldFolder::State::Asked& asked = *folder.asked;
  const std::lock_guard lock(asked.mutex);
  if (asked.nameOnVolume.empty()) asked.nameOnVolume = NameOnVolume(folder.get());
  return asked.nameOnVolume;
}

// Whether the held entry, which is `held` now, is `name` of `folder`: the
// file there, and by that very name. A rename or removal through a handle
// acts on the name it was opened by, which for a file of several names
// (hard links) may be another; a file of one name has no other.
bool IsHeldAt(HeldFolder::State& folder, std::string_view name, HANDLE entry, const FileStatus& held) {
  if (!IsPlainName(name) || entry == INVALID_HANDLE_VALUE) return false;
  HANDLE opened;
  if (!NT_SUCCESS(
          OpenAt(folder.get(), name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT, opened)))
    return false;
  const Handle there(opened);
  if (!StatusOfHandle(there.get(), false, nullptr, VolumeOf(folder)).SameFile(held)) return false;
  FILE_STANDARD_INFO standard;
  if (::GetFileInformationByHandleEx(entry, FileStandardInfo, &standard, sizeof standard) &&
      standard.NumberOfLinks == 1)
    return true;
  // Several names: the one the handle was opened by, from the volume's
  // root. (Wine gives a folder's own name without a final space or dot, so
  // there only a file of one name is known to be where it was looked up.)
  std::wstring expected = NameOnVolume(folder);
  if (expected.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';
  expected += Wide(name);
  const std::wstring actual = NameOnVolume(entry);
  return !actual.empty() && ::CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), actual.c_str(),
                                                   static_cast<int>(actual.size()), TRUE) == CSTR_EQUAL;
}

// Whether the held entry is `name` of `folder` as it was opened: opened by
// that very name in that very folder, and not renamed since (it cannot be
// while it is held, and nor can the folder). Then asking the system again,
// as IsHeldAt does, can tell nothing new.
bool HeldAtItsOpening(const HeldEntry::State& entry, const HeldFolder::State& folder, std::string_view name) {
  return entry.openedIn != nullptr && entry.openedIn == folder.chain.back() && entry.openedAs == name;
}

// Marks what `handle` is open on to be removed, a read-only file too (as a
// rename would take it); it goes when the handle is closed. False with the
// system's error when it cannot.
bool MarkForRemoval(HANDLE handle, DWORD& error) {
  // Windows 10 removes the name as the handle closes, even while others
  // read the file, and takes a read-only file as it is.
  FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                                 FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
  if (::SetFileInformationByHandle(handle, kDispositionInfoEx, &posix, sizeof posix)) return true;
  // Older systems (and Wine): the name goes with the last handle, and a
  // read-only file must lose its attribute first, which comes back should
  // the removal fail.
  FILE_DISPOSITION_INFO remove{TRUE};
  if (::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove)) return true;
  error = ::GetLastError();
  FILE_BASIC_INFO basic;
  if (error != ERROR_ACCESS_DENIED || !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
    return false;
  FILE_BASIC_INFO writable{};  // zero times: left as they are
  writable.FileAttributes = basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
  if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(handle, FileBasicInfo, &writable, sizeof writable)) {
    error = ::GetLastError();
    return false;
  }
  if (::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove)) return true;
  error = ::GetLastError();
  FILE_BASIC_INFO back{};
  back.FileAttributes = basic.FileAttributes;
  ::SetFileInformationByHandle(handle, FileBasicInfo, &back, sizeof back);
  return false;
}

// Removes what a handle of our own is open on, ignoring failure: a copy
// that is not to stay.
void Discard(Handle& handle) {
  DWORD ignored = 0;
  MarkForRemoval(handle.get(), ignored);
}

void WriteAll(HANDLE file, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    if (!::WriteFile(file, data, chunk, &written, nullptr)) ThrowSystem("Cannot write", path, ::GetLastError());
    data += written;
    size -= written;
  }
}

// What a copy keeps of the original's attributes: not those the system
// keeps for itself (compression, encryption, sparseness, reparse data).
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Copies the held entry to the new name `part` of `folder`, on the disk: a
// file's bytes, times and attributes, a link's reparse data (a link as the
// link). Returns the copy, open, or nothing when `part` is taken.
std::unique_ptr<Handle> CopyHeld(const HeldEntry& entry, HANDLE folder, const std::string& part,
                                 const std::string& partPath, const std::string& fromPath) {
  const HANDLE from = entry.Get().handle;
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandleEx(from, FileBasicInfo, &basic, sizeof basic))
    ThrowSystem("Cannot move", fromPath, ::GetLastError());
  const bool link = entry.Kind() == EntryKind::Link;
  std::vector<char> reparse;
  if (link) {
    reparse.resize(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(from, FSCTL_GET_REPARSE_POINT, nullptr, 0, reparse.data(),
                           static_cast<DWORD>(reparse.size()), &got, nullptr))
      ThrowSystem("Cannot move", fromPath, ::GetLastError());
    reparse.resize(got);
  }
  // A link to a folder is a folder with the link's reparse data.
  const ULONG kind =
      link && (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE;
  HANDLE opened;
  const NTSTATUS status = OpenAt(folder, part, GENERIC_READ | GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, 0,
                                 FILE_CREATE, kind | FILE_SEQUENTIAL_ONLY, opened);
  if (status == kObjectNameCollision) return nullptr;
  if (!NT_SUCCESS(status)) ThrowSystem("Cannot write", partPath, ErrorOf(status));
  // Kept open: the copy is renamed and, should the move fail, removed
  // through it.
  auto owned = std::make_unique<Handle>(opened);
  Handle& copy = *owned;
  try {
    if (link) {
      DWORD ignored = 0;
      if (!::DeviceIoControl(copy.get(), FSCTL_SET_REPARSE_POINT, reparse.data(), static_cast<DWORD>(reparse.size()),
                             nullptr, 0, &ignored, nullptr))
        ThrowSystem("Cannot write", partPath, ::GetLastError());
    } else {
      std::vector<char> buffer(1 << 20);
      for (std::uint64_t offset = 0;;) {
        // At an offset of its own, whatever the handle's position.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, &at)) {
          const DWORD error = ::GetLastError();
          if (error == ERROR_HANDLE_EOF) break;
          ThrowSystem("Cannot move", fromPath, error);
        }
        if (got == 0) break;
        WriteAll(copy.get(), buffer.data(), got, partPath);
        offset += got;
      }
    }
    FILE_BASIC_INFO kept = basic;
    kept.ChangeTime.QuadPart = 0;  // the system's own
    kept.FileAttributes = basic.FileAttributes & kCopiedAttributes;
    if (kept.FileAttributes == 0) kept.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(copy.get(), FileBasicInfo, &kept, sizeof kept))
      ThrowSystem("Cannot write", partPath, ::GetLastError());
    if (!::FlushFileBuffers(copy.get()) && !link) ThrowSystem("Cannot write", partPath, ::GetLastError());
  } catch (...) {
    Discard(copy);
    throw;
  }
  return owned;
}

}  // namespace

HeldFolder OpenFolder(const std::string& path) {
  if (path.find('\0') != std::string::npos) ThrowIo("Cannot open the folder", path, EINVAL);
  const HANDLE opened = ::CreateFileW(SystemPath(path).c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) ThrowSystem("Cannot open the folder", path, ::GetLastError());
  auto held = std::make_shared<Handle>(opened);
  DWORD attributes = 0;
  if (!AttributesOf(opened, attributes)) ThrowSystem("Cannot open the folder", path, ::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ThrowIo("Cannot open the folder", path, ENOTDIR);
  auto state = std::make_unique<HeldFolder::State>();
  state->chain.push_back(std::move(held));
  return HeldFolder(std::move(state), path);
}

HeldFolder OpenFolderBelow(const HeldFolder& base, std::string_view relative) {
  return WalkBelow(base, relative, nullptr);
}

HeldFolder MakeFolderBelow(const HeldFolder& base, std::string_view relative, std::vector<std::string>& made) {
  return WalkBelow(base, relative, &made);
}

FileStatus StatusAt(const HeldFolder& folder, std::string_view name) {
  if (!IsPlainName(name)) return FileStatus{};
  HANDLE opened;
  const NTSTATUS status =
      OpenAt(folder.Get().get(), name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT, opened);
  if (!NT_SUCCESS(status)) {
    if (IsGone(status)) return FileStatus{};
    // Something is there that cannot even be opened to look at (a system
    // file in use, say): it is there all the same.
    FileStatus there;
    there.exists = true;
    return there;
  }
  const Handle entry(opened);
  return StatusOfHandle(entry.get(), false, nullptr, VolumeOf(folder.Get()));
}

std::optional<HeldEntry> OpenEntry(const HeldFolder& folder, std::string_view name) {
  const std::string path = Joined(folder.Path(), name);
  if (!IsPlainName(name)) ThrowIo("Cannot open", path, EINVAL);
  const HANDLE parent = folder.Get().get();
  HANDLE opened;
  // The entry itself, a link as the link. Opening touches nothing: in a
  // folder, by a handle, "con" is a file of that name and no device.
  NTSTATUS status = OpenAt(parent, name, kEntryAccess, kEntryShare, FILE_OPEN, FILE_OPEN_REPARSE_POINT, opened);
  if (IsGone(status)) return std::nullopt;
  if (!NT_SUCCESS(status)) ThrowSystem("Cannot open", path, ErrorOf(status));
  auto state = std::make_unique<HeldEntry::State>();
  state->handle = opened;
  state->volume = VolumeOf(folder.Get());
  state->openedIn = folder.Get().chain.back();
  state->openedAs = name;
  DWORD attributes = 0;
  FileStatus held = StatusOfHandle(opened, false, &attributes, state->volume);
  if (!held.exists) ThrowSystem("Cannot open", path, ::GetLastError());
  // A reparse point that is no link (no name surrogate) is the entry itself.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && held.kind != EntryKind::Link) {
    // A file whose bytes another driver keeps (a cloud file, say) is read
    // through that driver, as the search read it: opened again, and it
    // must be the same file.
    const FileStatus first = held;
    state->Close();
    status = OpenAt(parent, name, kEntryAccess, kEntryShare, FILE_OPEN, 0, opened);
    if (IsGone(status)) return std::nullopt;
    if (!NT_SUCCESS(status)) ThrowSystem("Cannot open", path, ErrorOf(status));
    state->handle = opened;
    if (!StatusOfHandle(opened, true, nullptr, state->volume).SameFile(first))
      throw EInOutError("Cannot open", path, "it was replaced while it was opened");
    held = StatusOfHandle(state->handle, false, nullptr, state->volume);
  }
  if (held.kind == EntryKind::Directory) ThrowIo("Cannot open", path, EISDIR);
  if (held.kind != EntryKind::File && held.kind != EntryKind::Link) ThrowIo("Cannot open", path, EINVAL);
  return HeldEntry(std::move(state), held);
}

FileStatus StatusOf(const HeldEntry& entry) { return StatusOfHeld(entry.Get().handle, entry.Get().volume); }

FileStatus StatusOf(const HeldFolder& folder) { return StatusOfHeld(folder.Get().get()); }

FileContents ReadHeldFile(const HeldEntry& entry, const std::string& path) {
  const HANDLE file = entry.Get().handle;
  const FileStatus status = StatusOfHeld(file, entry.Get().volume);
  if (entry.Kind() != EntryKind::File || status.kind != EntryKind::File) ThrowIo("Cannot read", path, EINVAL);
  if (status.size > kMaxReadSize) ThrowIo("Cannot read", path, EFBIG);
  std::uint64_t offset = 0;
  return detail::ReadToEnd(path, static_cast<std::size_t>(status.size), nullptr, [&](char* buffer, std::size_t wanted) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(file, buffer, static_cast<DWORD>(std::min<std::size_t>(wanted, DWORD{1} << 30)), &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) return std::size_t{0};
      ThrowSystem("Cannot read", path, error);
    }
    offset += got;
    return static_cast<std::size_t>(got);
  });
}

std::string ReadHeldLink(const HeldEntry& entry, const std::string& path) {
  if (entry.Kind() != EntryKind::Link || entry.Get().handle == INVALID_HANDLE_VALUE)
    ThrowIo("Cannot read the link", path, EINVAL);
  return LinkText(entry.Get().handle, path);
}

MoveOutcome MoveHeldEntry(const HeldEntry& entry, const FileStatus& checked, const HeldMove& move) {
  const HANDLE handle = entry.Get().handle;
  const std::optional<DWORD> volume = entry.Get().volume;
  HeldFolder::State& fromHeld = move.from.Get();
  HeldFolder::State& toHeld = move.to.Get();
  const HANDLE fromFolder = fromHeld.get();
  const HANDLE toFolder = toHeld.get();
  const std::string fromPath = Joined(move.from.Path(), move.fromName);
  const std::string toPath = Joined(move.to.Path(), move.toName);
  if (!IsPlainName(move.fromName) || !IsPlainName(move.toName)) ThrowIo("Cannot move", fromPath, EINVAL);

  // The last look, through the handle: unchanged since its bytes were
  // checked, and still the entry at its name. (While it is held no one can
  // write to it or rename it; it may have been replaced before it was.)
  const FileStatus before = StatusOfHeld(handle, volume);
  if (!before.Unchanged(checked) ||
      (!HeldAtItsOpening(entry.Get(), fromHeld, move.fromName) && !IsHeldAt(fromHeld, move.fromName, handle, before)))
    return MoveOutcome::Changed;

  detail::AtMoveStep(MoveStep::BeforeMove);
  const NTSTATUS renamed = RenameTo(handle, toFolder, move.toName);
  if (NT_SUCCESS(renamed)) {
    entry.Get().openedIn = nullptr;  // by another name now
    const FileStatus after = StatusOfHeld(handle, volume);
    if (SameContent(after, checked) && IsHeldAt(toHeld, move.toName, handle, after)) return MoveOutcome::Moved;
    if (NT_SUCCESS(RenameTo(handle, fromFolder, move.fromName))) return MoveOutcome::Changed;
    throw EInOutError::MovedAndReplaced(fromPath, toPath);
  }
  if (renamed == kObjectNameCollision) return MoveOutcome::Taken;
  if (renamed != kNotSameDevice) {
    // The system says only "access is denied" when a folder, or a file on
    // its way out, is in the way.
    if (StatusAt(move.to, move.toName).exists) return MoveOutcome::Taken;
    ThrowSystem("Cannot move", fromPath, ErrorOf(renamed));
  }

  // Another volume. The copy is whole and on the disk under its own name
  // before it takes the real one, so that a copy cut short is never taken
  // for the file.
  const std::string partPath = Joined(move.to.Path(), move.partName);
  if (!IsPlainName(move.partName)) ThrowIo("Cannot write", partPath, EINVAL);
  const std::unique_ptr<Handle> copied = CopyHeld(entry, toFolder, std::string(move.partName), partPath, fromPath);
  if (!copied) throw EInOutError("Cannot write", partPath, "a file of that name is in the way");
  Handle& copy = *copied;
  detail::AtMoveStep(MoveStep::CopyWritten);
  // Read by others while it was copied is all that can have happened; still
  // the same look as before.
  if (!StatusOfHeld(handle, volume).Unchanged(checked)) {
    Discard(copy);
    return MoveOutcome::Changed;
  }
  const NTSTATUS placed = RenameTo(copy.get(), toFolder, move.toName);
  if (!NT_SUCCESS(placed)) {
    Discard(copy);
    if (placed == kObjectNameCollision || StatusAt(move.to, move.toName).exists) return MoveOutcome::Taken;
    ThrowSystem("Cannot write", toPath, ErrorOf(placed));
  }
  // The new name on the disk before the old one goes: NTFS writes its log
  // of the copy's name with the copy, and the two volumes keep their logs
  // apart.
  if (!::FlushFileBuffers(copy.get()) && entry.Kind() != EntryKind::Link) {
    const DWORD error = ::GetLastError();
    Discard(copy);
    ThrowSystem("Cannot write", toPath, error);
  }
  detail::AtMoveStep(MoveStep::CopyPlaced);
  const FileStatus placedStatus = StatusOfHeld(handle, volume);
  if (!placedStatus.Unchanged(checked) || !IsHeldAt(fromHeld, move.fromName, handle, placedStatus)) {
    Discard(copy);
    return MoveOutcome::Changed;
  }
  DWORD error = 0;
  if (!MarkForRemoval(handle, error)) {
    // Two copies are better than none, but the move did not happen: take
    // the new one back.
    Discard(copy);
    ThrowSystem("Cannot move", fromPath, error);
  }
  entry.Get().Close();
  return MoveOutcome::Moved;
}

bool WriteNewFile(const HeldFolder& folder, std::string_view name, std::string_view partName, std::string_view bytes,
                  std::int64_t modifiedNs) {
  const HANDLE at = folder.Get().get();
  const std::string path = Joined(folder.Path(), name);
  const std::string partPath = Joined(folder.Path(), partName);
  if (!IsPlainName(name) || !IsPlainName(partName)) ThrowIo("Cannot write", path, EINVAL);
  if (StatusAt(folder, name).exists) return false;
  HANDLE opened;
  const NTSTATUS status = OpenAt(at, partName, GENERIC_READ | GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, 0,
                                 FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, opened);
  if (status == kObjectNameCollision) return false;
  if (!NT_SUCCESS(status)) ThrowSystem("Cannot write", partPath, ErrorOf(status));
  // Kept open: renamed and, should anything fail, removed through it.
  Handle copy(opened);
  try {
    WriteAll(copy.get(), bytes.data(), bytes.size(), partPath);
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandleEx(copy.get(), FileBasicInfo, &basic, sizeof basic))
      ThrowSystem("Cannot write", partPath, ::GetLastError());
    constexpr std::int64_t kIntervalsTo1970 = 116444736000000000;
    basic.LastWriteTime.QuadPart = kIntervalsTo1970 + modifiedNs / 100;
    basic.ChangeTime.QuadPart = 0;  // the system's own
    basic.CreationTime.QuadPart = 0;
    basic.LastAccessTime.QuadPart = 0;
    if (!::SetFileInformationByHandle(copy.get(), FileBasicInfo, &basic, sizeof basic))
      ThrowSystem("Cannot write", partPath, ::GetLastError());
    if (!::FlushFileBuffers(copy.get())) ThrowSystem("Cannot write", partPath, ::GetLastError());
  } catch (...) {
    Discard(copy);
    throw;
  }
  detail::AtMoveStep(MoveStep::CopyWritten);
  const NTSTATUS placed = RenameTo(copy.get(), at, name);
  if (!NT_SUCCESS(placed)) {
    Discard(copy);
    if (placed == kObjectNameCollision || StatusAt(folder, name).exists) return false;
    ThrowSystem("Cannot write", path, ErrorOf(placed));
  }
  // The new name on the disk with the file: NTFS logs it with the flush.
  if (!::FlushFileBuffers(copy.get())) {
    const DWORD error = ::GetLastError();
    Discard(copy);
    ThrowSystem("Cannot write", path, error);
  }
  return true;
}

bool RemoveHeldEntry(const HeldFolder& folder, std::string_view name, const HeldEntry& entry) {
  const HANDLE handle = entry.Get().handle;
  if (handle == INVALID_HANDLE_VALUE || !IsHeldAt(folder.Get(), name, handle, StatusOfHeld(handle, entry.Get().volume)))
    return false;
  DWORD error = 0;
  if (!MarkForRemoval(handle, error)) return false;
  entry.Get().Close();
  return true;
}

bool RemoveEmptyFolder(const HeldFolder& folder, std::string_view name) {
  if (!IsPlainName(name)) return false;
  HANDLE opened;
  // The folder itself: a link in its place is not followed, and is no
  // folder of ours to remove. A folder still held (by this program too) is
  // not removed either: it was opened without FILE_SHARE_DELETE.
  if (!NT_SUCCESS(OpenAt(folder.Get().get(), name, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                         FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, opened)))
    return false;
  const Handle child(opened);
  DWORD attributes = 0;
  if (!AttributesOf(child.get(), attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return false;
  // The system refuses a folder that is not empty.
  DWORD error = 0;
  return MarkForRemoval(child.get(), error);
}

// Nothing to do: NTFS journals its folders' entries itself, and a folder
// opened only to look names up in it cannot be flushed (that takes write
// access to it, or the administrator's to the whole volume). A move across
// volumes flushes its copy, which writes the log of its name too.
void SyncFolder(const HeldFolder&) {}

}  // namespace pchdupes::platform
