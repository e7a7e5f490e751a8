/*
 * Reads the string values named by kVersionInfoKeys out of an executable's version resource,
 * leaving "Unknown" wherever one cannot be read; ReadOwnVersionInfo finds the running executable's
 * path and hands it to ReadVersionInfo.
 */
#include "version_info.h"

#include <windows.h>

#include <vector>

namespace pchdupes::win32 {

VersionInfoValues ReadVersionInfo(const std::wstring& path) {
  VersionInfoValues values;
  values.fill(L"Unknown");
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // Size zero means there is no resource or the file can't be read, so every value stays
  // "Unknown".
  if (size == 0) return values;
  std::vector<unsigned char> block(size, 0);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return values;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + kVersionInfoKeys[k];
    void* text = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(block.data(), query.c_str(), &text, &length) && text != nullptr && length > 0) {
      values[k] = static_cast<const wchar_t*>(text);
    }
  }
  return values;
}

VersionInfoValues ReadOwnVersionInfo() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return ReadVersionInfo(L"");
    // A length equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // 520, 1040, ...) and the call repeats; a shorter length is the whole path.
    if (length < path.size()) {
      path.resize(length);
      return ReadVersionInfo(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace pchdupes::win32
