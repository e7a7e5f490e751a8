// The Trash on Windows: the Recycle Bin, through the shell's IFileOperation,
// as Explorer uses it. The shell deletes for good whatever it cannot
// recycle (a file too large for the bin, a drive without one) and says
// nothing; a progress sink refuses every such deletion before it happens.
// Finding an entry afterwards follows the bin's own layout: each volume keeps
// $Recycle.Bin\<the user's SID>\ at its root, where the file lies as $R...
// beside an $I... file of the same suffix that names where it came from.
#include <windows.h>
#include <sddl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include "base/errors.h"
#include "platform/files.h"
#include "platform/trash.h"
#include "platform/platform_windows.h"

namespace pchdupes::platform {

using namespace windows;

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw ETrashRefused("Cannot move " + path + " to the Recycle Bin: " + why);
}

std::string ComErrorText(HRESULT result) {
  std::string text = SystemErrorText(static_cast<DWORD>(result));
  if (text.starts_with("error ")) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    text = std::string("error ") + code;
  }
  return text;
}

template <class Interface>
class ComPointer {
public:
  ComPointer() = default;
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  ~ComPointer() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  Interface** out() { return &pointer_; }

private:
  Interface* pointer_ = nullptr;
};

// Watches the one deletion of an operation: refuses it unless the shell
// recycles it, and notes where the bin put it. It lives on the stack, for
// the length of the operation.
class RecycleOnly : public IFileOperationProgressSink {
public:
  bool refused = false;      // the shell would have deleted it for good
  bool done = false;         // the deletion was tried
  HRESULT result = S_OK;     // and came to this
  std::wstring recycledPath;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IFileOperationProgressSink))) {
      *object = static_cast<IFileOperationProgressSink*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
    if ((flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) != 0) return S_OK;
    refused = true;
    return E_ABORT;
  }
  HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT deleted, IShellItem* recycled) override {
    done = true;
    result = deleted;
    wchar_t* name = nullptr;
    if (recycled != nullptr && SUCCEEDED(recycled->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
      recycledPath = name;
      ::CoTaskMemFree(name);
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// A full path as the shell and the bin's $I files write it: no \\?\ prefix.
std::wstring ShellPath(const std::string& path) {
  std::wstring full = Wide(AbsolutePath(path));
  if (full.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + full.substr(8);
  if (full.starts_with(L"\\\\?\\")) return full.substr(4);
  return full;
}

// The $I file beside an $R file, or "" for a name the bin did not give.
std::string InfoFileOf(const std::string& recycled) {
  const std::size_t slash = recycled.find_last_of("\\/");
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  if (recycled.compare(name, 2, "$R") != 0) return {};
  std::string info = recycled;
  info[name + 1] = 'I';
  return info;
}

bool IsTheEntry(const std::string& path, std::uint64_t device, std::uint64_t inode) {
  const FileStatus status = LinkStatus(path);
  return status.exists && status.device == device && status.inode == inode;
}

// The shell's operations need a single-threaded COM apartment, which the
// calling thread may not be (or may be of another kind): they run on a
// thread of their own.
TrashedEntry RecycleInApartment(const std::string& path) {
  const HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(initialised)) Refuse(path, "the shell cannot be reached (" + ComErrorText(initialised) + ")");
  struct Uninitialise {
    ~Uninitialise() { ::CoUninitialize(); }
  } uninitialise;

  ComPointer<IFileOperation> operation;
  HRESULT result = ::CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(operation.out()));
  if (FAILED(result)) Refuse(path, "the shell has no IFileOperation (" + ComErrorText(result) + ")");
  // No window, no question; FOFX_RECYCLEONDELETE is new in Windows 8.
  const DWORD flags = FOF_NO_UI | FOF_ALLOWUNDO | FOFX_EARLYFAILURE;
  result = operation->SetOperationFlags(flags | FOFX_RECYCLEONDELETE);
  if (FAILED(result)) result = operation->SetOperationFlags(flags);
  if (FAILED(result))
    Refuse(path, "the shell cannot recycle files here without the risk of deleting them for good (" +
                     ComErrorText(result) + ")");
  ComPointer<IShellItem> item;
  result = ::SHCreateItemFromParsingName(ShellPath(path).c_str(), nullptr, IID_PPV_ARGS(item.out()));
  if (FAILED(result)) Refuse(path, "the shell cannot find it (" + ComErrorText(result) + ")");
  RecycleOnly watcher;
  result = operation->DeleteItem(item.get(), &watcher);
  if (SUCCEEDED(result)) result = operation->PerformOperations();

  if (watcher.refused)
    Refuse(path, "it would have been deleted for good (too large for the Recycle Bin, or its drive has none); it was "
                 "left where it is");
  if (watcher.done && FAILED(watcher.result)) Refuse(path, ComErrorText(watcher.result));
  if (FAILED(result)) Refuse(path, ComErrorText(result));
  if (LinkStatus(path).exists) Refuse(path, "the shell left it where it is");
  TrashedEntry entry;
  if (!watcher.recycledPath.empty()) {
    entry.path = Utf8(watcher.recycledPath);
    entry.infoPath = InfoFileOf(entry.path);
  }
  return entry;
}

std::wstring UserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  Handle closer(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  std::wstring sid = text;
  ::LocalFree(text);
  return sid;
}

// The original path an $I file names: version 1 (Windows Vista to 8.1) has
// it in 260 characters from byte 24, version 2 counts its characters at 24
// and has them from 28; both end it with a zero.
std::optional<std::wstring> OriginalPathIn(std::string_view info) {
  if (info.size() < 28) return std::nullopt;
  std::uint64_t version = 0;
  std::memcpy(&version, info.data(), sizeof version);
  std::size_t start = 24, characters = MAX_PATH;
  if (version == 2) {
    std::uint32_t count = 0;
    std::memcpy(&count, info.data() + 24, sizeof count);
    start = 28;
    characters = count;
  } else if (version != 1) {
    return std::nullopt;
  }
  if (info.size() < start + characters * sizeof(wchar_t)) return std::nullopt;
  std::wstring path(characters, L'\0');
  std::memcpy(path.data(), info.data() + start, characters * sizeof(wchar_t));
  path.resize(std::wcslen(path.c_str()));
  return path;
}

bool SamePathText(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

TrashedEntry MoveToTrash(const std::string& path, const FileStatus& before) {
  TrashedEntry entry;
  std::exception_ptr failure;
  std::thread([&] {
    try {
      entry = RecycleInApartment(path);
    } catch (...) {
      failure = std::current_exception();
    }
  }).join();
  if (failure) std::rethrow_exception(failure);
  // Where the shell says it put the file. (On a FAT drive a file's index
  // changes with its place, so it is not asked to be the same file; undo
  // checks its bytes before it puts it back.)
  if (!entry.path.empty() && LinkStatus(entry.path).exists) return entry;
  return FindInTrash(path, before.device, before.inode).value_or(TrashedEntry{});
}

std::optional<TrashedEntry> FindInTrash(const std::string& original, std::uint64_t device, std::uint64_t inode) {
  const std::wstring wanted = ShellPath(original);
  std::wstring volume(MAX_PATH + 1, L'\0');
  if (!::GetVolumePathNameW(wanted.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return std::nullopt;
  volume.resize(std::wcslen(volume.c_str()));
  const std::wstring sid = UserSid();
  if (sid.empty()) return std::nullopt;
  const std::string bin = Utf8(volume) + "$Recycle.Bin\\" + Utf8(sid) + "\\";

  std::vector<DirEntry> entries;
  if (!ListDirectory(bin, entries)) return std::nullopt;
  for (const DirEntry& entry : entries) {
    if (!entry.name.starts_with("$I") || entry.kind != EntryKind::File) continue;
    const std::string info = bin + entry.name;
    std::optional<std::wstring> from;
    try {
      const FileContents contents = ReadWholeFile(info, EntryKind::File);
      from = OriginalPathIn(std::string_view(contents.data.get(), contents.size));
    } catch (const EInOutError&) {
      continue;
    }
    if (!from || !SamePathText(*from, wanted)) continue;
    const std::string recycled = bin + "$R" + entry.name.substr(2);
    if (IsTheEntry(recycled, device, inode)) return TrashedEntry{recycled, info};
  }
  return std::nullopt;
}

bool IsTrashRecordOf(const TrashedEntry& entry, const std::string& original, std::uint64_t device) {
  if (entry.path.empty() || entry.infoPath.empty()) return false;
  // Both as full paths, with any "." or ".." taken out, so that the text
  // says where they are.
  const std::wstring recycled = ShellPath(entry.path);
  const std::size_t slash = recycled.find_last_of(L'\\');
  if (slash == std::wstring::npos || recycled.compare(slash + 1, 2, L"$R") != 0 || recycled.size() <= slash + 3)
    return false;
  // The current user's Recycle Bin folder of the volume `original` lies on.
  const std::wstring wanted = ShellPath(original);
  std::wstring volume(MAX_PATH + 1, L'\0');
  if (!::GetVolumePathNameW(wanted.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return false;
  volume.resize(std::wcslen(volume.c_str()));
  if (volume.empty() || volume.back() != L'\\') volume += L'\\';
  const std::wstring sid = UserSid();
  if (sid.empty()) return false;
  const std::wstring bin = volume + L"$Recycle.Bin\\" + sid;
  if (!SamePathText(recycled.substr(0, slash), bin)) return false;
  const FileStatus binStatus = LinkStatus(Utf8(bin));
  if (binStatus.kind != EntryKind::Directory || binStatus.device != device) return false;
  // The bin keeps a trashed folder as a $R folder; nothing of ours is one.
  const FileStatus recycledStatus = LinkStatus(Utf8(recycled));
  if (recycledStatus.exists && (recycledStatus.kind == EntryKind::Directory || recycledStatus.device != device))
    return false;

  // Its own $I file, beside it, naming `original`.
  std::wstring info = recycled;
  info[slash + 2] = L'I';
  if (!SamePathText(ShellPath(entry.infoPath), info)) return false;
  const std::string infoPath = Utf8(info);
  if (LinkStatus(infoPath).kind != EntryKind::File) return false;
  std::optional<std::wstring> from;
  try {
    const FileContents contents = ReadWholeFile(infoPath, EntryKind::File);
    from = OriginalPathIn(std::string_view(contents.data.get(), contents.size));
  } catch (const EInOutError&) {
    return false;
  }
  return from && SamePathText(*from, wanted);
}

void RemoveTrashInfo(const TrashedEntry& entry) {
  // Should the $I file stay, the Recycle Bin shows an entry with nothing
  // behind it, and nothing is lost.
  if (!entry.infoPath.empty() && LinkStatus(entry.infoPath).kind == EntryKind::File) RemoveFile(entry.infoPath);
}

}  // namespace pchdupes::platform
