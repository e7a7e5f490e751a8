// The program's own version information, read from its VERSIONINFO
// resource, as the About box shows it.
#pragma once

#include <array>
#include <string>

namespace pchdupes::win32 {

inline constexpr int kVersionInfoCount = 12;

inline constexpr std::array<const wchar_t*, kVersionInfoCount> kVersionInfoKeys = {
    L"CompanyName",      L"FileDescription", L"FileVersion",    L"InternalName", L"LegalCopyRight", L"LegalTradeMarks",
    L"OriginalFileName", L"ProductName",     L"ProductVersion", L"Comments",     L"Www",            L"Mail",
};

// One value per key of kVersionInfoKeys, "Unknown" for a key the resource
// lacks (or all of them, without a resource).
using VersionInfoValues = std::array<std::wstring, kVersionInfoCount>;

// Reads the string table "040904E4" of the executable at `path`.
VersionInfoValues ReadVersionInfo(const std::wstring& path);

// The running program's own.
VersionInfoValues ReadOwnVersionInfo();

}  // namespace pchdupes::win32
