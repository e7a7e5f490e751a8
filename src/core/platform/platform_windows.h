// What the files of the Windows platform unit share: paths and messages
// between the program's UTF-8 and the system's UTF-16, and a handle that
// closes itself. Only those files, the Win32 window (for its texts) and the
// tests' own Windows code include it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace pchdupes::platform::windows {

std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);

// A path as the system takes it: UTF-16, and in the \\?\ form when it is
// long, so that no length limit applies.
std::wstring SystemPath(std::string_view path);

// The system's message for an error code (a Win32 error or an HRESULT), on
// one line and without the closing full stop, like the C library's messages.
std::string SystemErrorText(DWORD error);

// Throws EInOutError: "WHAT PATH: the system's message".
[[noreturn]] void ThrowSystem(const std::string& what, const std::string& path, DWORD error);

// What an entry open for FILE_READ_ATTRIBUTES is; unless `followLinks`
// (the handle was opened on the link itself), a name-surrogate reparse
// point is a link. Nothing exists when the system does not tell.
// `attributes`, when given, gets the entry's attributes too, which are
// asked for anyway. `volume`, when given, is the serial number of the
// entry's volume, known from the folder it was opened in: the volume is
// then not asked at all (under Wine each asking goes through the mount
// manager, several round trips).
FileStatus StatusOfHandle(HANDLE entry, bool followLinks, DWORD* attributes = nullptr,
                          std::optional<DWORD> volume = std::nullopt);

// The text of the symbolic link or junction an open handle stands for.
// Throws EInOutError naming `path`.
std::string LinkText(HANDLE link, const std::string& path);

class Handle {
public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

private:
  HANDLE handle_;
};

}  // namespace pchdupes::platform::windows
